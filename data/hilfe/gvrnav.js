// Galvora: keeps the paging box of an exported page (the element "gvrnav", in old Netscape
// browsers the layer "nsgvrnav") at the bottom edge of the visible part of the window.
// The pages call navposition() every few hundred milliseconds where the browser knows
// document.all or document.layers; every other browser gets the box in its cell of the bottom
// row (gvrBoxInZelle, run when this script loads).

function gvrFensterHoehe() {
    if (window.innerHeight) return window.innerHeight;
    if (document.documentElement && document.documentElement.clientHeight) return document.documentElement.clientHeight;
    if (document.body) return document.body.clientHeight;
    return 0;
}

function gvrGescrollt() {
    if (typeof window.pageYOffset == 'number') return window.pageYOffset;
    if (document.documentElement && document.documentElement.scrollTop) return document.documentElement.scrollTop;
    if (document.body) return document.body.scrollTop;
    return 0;
}

function navposition() {
    var box = null;
    if (document.getElementById) box = document.getElementById('gvrnav');
    else if (document.all) box = document.all['gvrnav'];
    if (box && box.style) {
        var hoehe = box.offsetHeight || 20;
        var unten = gvrGescrollt() + gvrFensterHoehe() - hoehe - 4;
        var zelle = document.getElementById ? document.getElementById('zelle') : null;
        // Not above the cell the box belongs to.
        if (zelle && zelle.offsetTop && unten > zelle.offsetTop) unten = zelle.offsetTop;
        box.style.top = unten + 'px';
        return;
    }
    if (document.layers && document.layers['nsgvrnav']) {
        var layer = document.layers['nsgvrnav'];
        layer.top = window.pageYOffset + window.innerHeight - layer.clip.height - 4;
    }
}

// Browsers that know neither document.all nor document.layers never call navposition(). The
// box and the layer inside it are positioned absolutely, so the cell around them has no width
// and the paging links would stand word by word down the page: there both take their place in
// the cell, which runs across the bottom row.
function gvrBoxInZelle() {
    if (document.all || document.layers || !document.getElementById) return;
    var ids = ['gvrnav', 'nsgvrnav'];
    for (var i = 0; i < ids.length; i++) {
        var e = document.getElementById(ids[i]);
        if (e && e.style) e.style.position = 'static';
    }
}
gvrBoxInZelle();
