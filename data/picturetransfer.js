// Galvora: the print-order links of the exported pages. picturetransfer() hands the address of
// a picture of the published site and the customer ID to the photo print partner, whose order
// page opens in a window of its own.

var gvrBildpartner = 'https://www.prinzora.example/bestellen';

function picturetransfer(bildadresse, kundennummer) {
    var adresse = gvrBildpartner + '?kunde=' + encodeURIComponent(kundennummer)
        + '&bild=' + encodeURIComponent(bildadresse);
    var f = window.open(adresse, 'bildbestellung', 'width=760,height=560,scrollbars=yes,resizable=yes');
    if (f && f.focus) f.focus();
}
