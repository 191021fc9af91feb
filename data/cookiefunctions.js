// Galvora: small helpers for cookies, used by the shop script gvrshop.js.

function setCookie(name, wert, tage) {
    var ablauf = '';
    if (tage) {
        var d = new Date();
        d.setTime(d.getTime() + tage * 24 * 60 * 60 * 1000);
        ablauf = '; expires=' + d.toUTCString();
    }
    document.cookie = encodeURIComponent(name) + '=' + encodeURIComponent(wert) + ablauf + '; path=/';
}

function getCookie(name) {
    var teile = document.cookie ? document.cookie.split(';') : [];
    var gesucht = encodeURIComponent(name) + '=';
    for (var i = 0; i < teile.length; i++) {
        var t = teile[i].replace(/^\s+/, '');
        if (t.indexOf(gesucht) == 0) return decodeURIComponent(t.substring(gesucht.length));
    }
    return null;
}

function deleteCookie(name) {
    setCookie(name, '', -1);
}
