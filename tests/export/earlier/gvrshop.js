// Galvora: the order buttons and the basket of the exported pages.
//
// The basket lives in a cookie (cookiefunctions.js). An order is handed to the shop service
// with the shop ID of the site; the service's address is the value of gvrShopDienst.

var gvrShopDienst = 'https://shop.galvora.example/bestellung';
var gvrWakoCookie = 'gvrwarenkorb';

function gvrWakoLesen() {
    var text = getCookie(gvrWakoCookie);
    var liste = [];
    if (!text) return liste;
    var zeilen = text.split('\n');
    for (var i = 0; i < zeilen.length; i++) {
        var f = zeilen[i].split('\t');
        if (f.length == 5) liste.push({ nr: f[0], name: f[1], eur: parseFloat(f[2]), usd: parseFloat(f[3]), anzahl: parseInt(f[4], 10) });
    }
    return liste;
}

// Writes the basket; false when the browser did not take it (a cookie larger than the browser
// keeps, or cookies switched off), which leaves the basket as it was.
function gvrWakoSchreiben(liste) {
    var zeilen = [];
    for (var i = 0; i < liste.length; i++) {
        var a = liste[i];
        zeilen.push([a.nr, String(a.name).replace(/[\t\n]/g, ' '), a.eur, a.usd, a.anzahl].join('\t'));
    }
    var text = zeilen.join('\n');
    setCookie(gvrWakoCookie, text, 7);
    return getCookie(gvrWakoCookie) === text;
}

function gvrMenge(anzahl) {
    var n = parseInt(anzahl, 10);
    return (isNaN(n) || n < 1) ? 1 : n;
}

function gvrText(s) {
    return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&#39;');
}

// Puts an article into the basket and shows the basket page.
function artikelinwako(nr, name, eur, usd, anzahl, sprache, korbseite) {
    var liste = gvrWakoLesen();
    var menge = gvrMenge(anzahl);
    var gefunden = false;
    for (var i = 0; i < liste.length; i++) {
        if (String(liste[i].nr) == String(nr)) { liste[i].anzahl += menge; gefunden = true; }
    }
    if (!gefunden) liste.push({ nr: nr, name: name, eur: eur, usd: usd, anzahl: menge });
    if (!gvrWakoSchreiben(liste)) {
        // Nothing was added: the visitor stays on the page and is told why.
        var leer = gvrWakoLesen().length == 0;
        if (sprache == 'ENG')
            alert(leer ? 'The article could not be put into the basket: your browser does not keep cookies.'
                       : 'Your basket is full. The article was not put into it; please order the basket first.');
        else
            alert(leer ? 'Der Artikel konnte nicht in den Warenkorb gelegt werden: Ihr Browser speichert keine Cookies.'
                       : 'Ihr Warenkorb ist voll. Der Artikel wurde nicht hineingelegt; bitte bestellen Sie zuerst den Warenkorb.');
        return false;
    }
    if (korbseite) window.location.href = korbseite;
    else alert(sprache == 'ENG' ? 'The article is in your basket.' : 'Der Artikel liegt im Warenkorb.');
}

// Orders one article directly at the shop service.
function artikelbestellen(nr, name, eur, usd, anzahl, shopid, sprache, waehrung) {
    var adresse = gvrShopDienst + '?shop=' + encodeURIComponent(shopid) + '&sprache=' + encodeURIComponent(sprache)
        + '&waehrung=' + encodeURIComponent(waehrung) + '&artikel=' + encodeURIComponent(nr)
        + '&name=' + encodeURIComponent(name) + '&preis=' + encodeURIComponent(waehrung == 'USD' ? usd : eur)
        + '&anzahl=' + gvrMenge(anzahl);
    window.open(adresse, 'gvrbestellung');
}

// Writes the basket as a table with an order button into the page.
function wakozeigen(shopid, sprache, waehrung) {
    var eng = sprache == 'ENG';
    var liste = gvrWakoLesen();
    if (liste.length == 0) {
        document.write('<p>' + (eng ? 'Your basket is empty.' : 'Ihr Warenkorb ist leer.') + '</p>');
        return;
    }
    var summe = 0;
    var h = '<form method="post" action="' + gvrText(gvrShopDienst) + '" target="gvrbestellung">';
    h += '<input type="hidden" name="shop" value="' + gvrText(shopid) + '">';
    h += '<input type="hidden" name="sprache" value="' + gvrText(sprache) + '">';
    h += '<input type="hidden" name="waehrung" value="' + gvrText(waehrung) + '">';
    h += '<table border="1" cellpadding="3" cellspacing="0"><tr><th>' + (eng ? 'Article' : 'Artikel') + '</th><th>'
        + (eng ? 'Quantity' : 'Anzahl') + '</th><th>' + (eng ? 'Price' : 'Preis') + '</th></tr>';
    for (var i = 0; i < liste.length; i++) {
        var a = liste[i];
        var preis = waehrung == 'USD' ? a.usd : a.eur;
        summe += preis * a.anzahl;
        h += '<tr><td>' + gvrText(a.name) + '</td><td>' + a.anzahl + '</td><td>' + (preis * a.anzahl).toFixed(2) + ' '
            + gvrText(waehrung) + '</td></tr>';
        h += '<input type="hidden" name="artikel' + i + '" value="' + gvrText(a.nr + ';' + a.anzahl) + '">';
    }
    h += '<tr><td colspan="2"><b>' + (eng ? 'Total' : 'Summe') + '</b></td><td><b>' + summe.toFixed(2) + ' '
        + gvrText(waehrung) + '</b></td></tr></table>';
    h += '<p><input type="submit" value="' + (eng ? 'Order' : 'Bestellen') + '"> '
        + '<input type="button" value="' + (eng ? 'Empty basket' : 'Warenkorb leeren')
        + '" onclick="deleteCookie(gvrWakoCookie); location.reload();"></p></form>';
    document.write(h);
}
