// Galvora: keeps the paging box of an exported page (the element "gvrnav", in old Netscape
// browsers the layer "nsgvrnav") at the bottom edge of the visible part of the window.
// The pages call navposition() every few hundred milliseconds.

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
