// The editing side of the HTML editor. Runs in the application's own script world:
// the page's scripts never run, and nothing here is visible to the page. Everything
// it keeps (element handles, locks, display style sheets) lives in this world, never
// in the document, so the document stays exactly the user's page.
(function () {
    'use strict';

    const GV = {};
    window.GV = GV;

    // ---------------------------------------------------------------------
    // Command numbers (the published DECMD values) and statuses.
    const C = {
        BOLD: 5000, COPY: 5002, CUT: 5003, DELETE: 5004, DELETECELLS: 5005, DELETECOLS: 5006,
        DELETEROWS: 5007, FINDTEXT: 5008, FONT: 5009, GETBACKCOLOR: 5010, GETBLOCKFMT: 5011,
        GETBLOCKFMTNAMES: 5012, GETFONTNAME: 5013, GETFONTSIZE: 5014, GETFORECOLOR: 5015,
        HYPERLINK: 5016, IMAGE: 5017, INDENT: 5018, INSERTCELL: 5019, INSERTCOL: 5020,
        INSERTROW: 5021, INSERTTABLE: 5022, ITALIC: 5023, JUSTIFYCENTER: 5024, JUSTIFYLEFT: 5025,
        JUSTIFYRIGHT: 5026, LOCK_ELEMENT: 5027, MAKE_ABSOLUTE: 5028, MERGECELLS: 5029,
        ORDERLIST: 5030, OUTDENT: 5031, PASTE: 5032, REDO: 5033, REMOVEFORMAT: 5034,
        SELECTALL: 5035, SEND_BACKWARD: 5036, BRING_FORWARD: 5037, SEND_BELOW_TEXT: 5038,
        BRING_ABOVE_TEXT: 5039, SEND_TO_BACK: 5040, BRING_TO_FRONT: 5041, SETBACKCOLOR: 5042,
        SETBLOCKFMT: 5043, SETFONTNAME: 5044, SETFONTSIZE: 5045, SETFORECOLOR: 5046,
        SPLITCELL: 5047, UNDERLINE: 5048, UNDO: 5049, UNLINK: 5050, UNORDERLIST: 5051,
        PROPERTIES: 5052,
    };
    // The commands that only answer a value.
    const QUERIES = new Set([C.GETBACKCOLOR, C.GETBLOCKFMT, C.GETBLOCKFMTNAMES, C.GETFONTNAME, C.GETFONTSIZE,
        C.GETFORECOLOR]);
    const NOTSUPPORTED = 0, DISABLED = 1, ENABLED = 3, LATCHED = 7, NINCHED = 11;

    // Block formats offered by the Format menu: name and the element it stands for.
    const BLOCK_FORMATS = [
        ['Normal', 'p'], ['Formatted', 'pre'], ['Address', 'address'],
        ['Heading 1', 'h1'], ['Heading 2', 'h2'], ['Heading 3', 'h3'],
        ['Heading 4', 'h4'], ['Heading 5', 'h5'], ['Heading 6', 'h6'],
        ['Numbered List', 'ol'], ['Bulleted List', 'ul'], ['Directory List', 'dir'],
        ['Menu List', 'menu'], ['Definition Term', 'dt'], ['Definition', 'dd'],
    ];

    // Elements a click selects as a whole ("Control" selection).
    const CONTROL_TAGS = new Set(['IMG', 'INPUT', 'BUTTON', 'SELECT', 'TEXTAREA', 'HR', 'OBJECT',
        'EMBED', 'IFRAME', 'APPLET']);
    // Elements the parser does not allow inside a paragraph or heading.
    const BLOCK_TAGS = new Set(['ADDRESS', 'ARTICLE', 'ASIDE', 'BLOCKQUOTE', 'CENTER', 'DETAILS',
        'DIR', 'DIV', 'DL', 'FIELDSET', 'FIGCAPTION', 'FIGURE', 'FOOTER', 'FORM', 'H1', 'H2', 'H3',
        'H4', 'H5', 'H6', 'HEADER', 'HR', 'MAIN', 'MENU', 'NAV', 'OL', 'P', 'PRE', 'SECTION',
        'TABLE', 'UL', 'XMP', 'LISTING', 'PLAINTEXT']);

    // ---------------------------------------------------------------------
    // Element handles: numbers the C++ side holds; the elements stay in this world.
    let nextHandle = 1;
    const handleOf = new WeakMap();
    const byHandle = new Map();

    function handle(el) {
        if (!el || el.nodeType !== 1) return 0;
        let h = handleOf.get(el);
        if (!h) {
            h = nextHandle++;
            handleOf.set(el, h);
            byHandle.set(h, new WeakRef(el));
        }
        return h;
    }
    function element(h) {
        const ref = byHandle.get(h);
        const el = ref && ref.deref();
        if (!el) {
            byHandle.delete(h);
            return null;
        }
        return el;
    }
    function handles(list) { return Array.from(list, handle); }

    // ---------------------------------------------------------------------
    // Host channel (C++), display style sheets, display state.
    let host = null;
    const state = {
        showBorders: false, showDetails: false, snapToGrid: false, grid: 50,
        colours: '', userSheets: [], locked: new WeakSet(),
    };
    const bordersSheet = new CSSStyleSheet();
    bordersSheet.replaceSync(
        ':is(table:not([border]), table[border="0"], table[border=""]),' +
        ':is(table:not([border]), table[border="0"], table[border=""]) > :is(tbody, thead, tfoot) > tr > :is(td, th),' +
        ':is(table:not([border]), table[border="0"], table[border=""]) > tr > :is(td, th)' +
        '{ outline: 1px dotted #808080; outline-offset: -1px; }');
    const detailsSheet = new CSSStyleSheet();
    detailsSheet.replaceSync(
        'script, style, noscript { display: block !important; white-space: pre; font: 9pt monospace;' +
        ' color: #606060; border: 1px dashed #a0a0a0; margin: 2px; }' +
        'a[name]:not([href])::before { content: "\\2693"; color: #606060; }' +
        'form { outline: 1px dashed #a0a0a0; }');
    const coloursSheet = new CSSStyleSheet();

    // While the engine edits, the display sheets are off. It would otherwise write the
    // styles they give into the page: a paragraph merged into a heading keeps its
    // display font size as an inline style, a list keeps the paragraph's display font.
    let sheetsHeld = false;
    function holdDisplaySheets() {
        if (sheetsHeld) return;
        sheetsHeld = true;
        document.adoptedStyleSheets = [];
    }
    function releaseDisplaySheets() {
        if (!sheetsHeld) return;
        sheetsHeld = false;
        applySheets();
    }
    // One of the engine's editing commands, with the display sheets off.
    function engineCommand(name, value) {
        const held = sheetsHeld;
        holdDisplaySheets();
        try {
            return document.execCommand(name, false, value);
        } finally {
            if (!held) releaseDisplaySheets();
        }
    }
    function applySheets() {
        if (sheetsHeld) return;
        const sheets = [];
        if (state.showBorders) sheets.push(bordersSheet);
        if (state.showDetails) sheets.push(detailsSheet);
        sheets.push(coloursSheet);
        for (const s of state.userSheets) sheets.push(s);
        document.adoptedStyleSheets = sheets;
    }

    function notify(kind, data) {
        if (host) host.event(kind, data === undefined ? null : data);
    }
    let statusPending = false;
    function scheduleStatus() {
        if (statusPending) return;
        statusPending = true;
        // Timers do not run in a page without scripts; a microtask does, after the
        // event that asked for it.
        queueMicrotask(function () {
            statusPending = false;
            notify('status', snapshot());
        });
    }

    // Every change of the document, wherever it comes from, is seen here; a command
    // counts as a change exactly when it changed the document.
    const observer = new MutationObserver(function () {});
    function startObserving() {
        observer.disconnect();
        observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
        historyObserver.disconnect();
        historyObserver.observe(document, { subtree: true, childList: true, attributes: true, characterData: true,
            attributeOldValue: true, characterDataOldValue: true });
        clearHistory();
        splitObserver.disconnect();
        splitObserver.observe(document, { subtree: true, childList: true });
        splitting = false;
    }

    // Enter splits the block at the caret into the old element and a copy of it,
    // ids included: the page heading would then be there twice. The copy, the element
    // the split added, gives up an id that an element already there has.
    let splitting = false;
    const splitObserver = new MutationObserver(function (records) {
        if (!splitting) return;
        splitting = false;
        keepIdsOfSplitUnique(records);
    });
    function keepIdsOfSplitUnique(records) {
        const added = new Set();
        for (const rec of records) {
            for (const n of rec.addedNodes) {
                if (n.nodeType !== 1 || !n.isConnected) continue;
                added.add(n);
                for (const d of n.querySelectorAll('[id]')) added.add(d);
            }
        }
        for (const el of added) {
            if (!el.id) continue;
            const same = document.querySelectorAll('[id="' + CSS.escape(el.id) + '"]');
            if (Array.from(same).some(other => other !== el && !added.has(other))) el.removeAttribute('id');
        }
    }
    let changeSeen = false;
    function changedSinceLastLook() {
        const changed = changeSeen || observer.takeRecords().length > 0;
        changeSeen = false;
        return changed;
    }
    // The elements a command touched: attribute targets and added elements.
    function touchedElements() {
        const records = observer.takeRecords();
        if (records.length) changeSeen = true;
        const result = new Set();
        for (const rec of records) {
            if (rec.type === 'attributes' && rec.target.nodeType === 1) result.add(rec.target);
            for (const n of rec.addedNodes || []) {
                if (n.nodeType !== 1) continue;
                result.add(n);
                for (const d of n.querySelectorAll('*')) result.add(d);
            }
        }
        return Array.from(result).filter(e => e.isConnected);
    }
    // Program calls report their own changes; the document's input events would
    // report them a second time.
    let inCall = false;

    // ---------------------------------------------------------------------
    // Undo history. Every change of the document is one step: a call of the
    // program (a command, inserted HTML, an element write, or a group of them the
    // program opened with beginStep), one run of typing at the caret, a paste, a cut,
    // a drag. The engine's own history cannot hold what our script changes around
    // or instead of its commands (tables, a list moved out of its paragraph,
    // alignment as an attribute, inserted HTML): undoing one of its steps after such
    // a change would undo the wrong thing. So the history is kept here, as the
    // mutations each step recorded, and the engine's is never used. Undoing a step
    // puts back exactly the nodes, texts and attributes it changed, in reverse order;
    // the mutations of that putting back are the step that redoes it.
    const HISTORY_LIMIT = 500;
    const TYPING = new Set(['insertText', 'insertCompositionText', 'deleteContentBackward', 'deleteContentForward']);
    const undoHistory = {
        undo: [],
        redo: [],
        depth: 0,         // open steps of the program; nested ones count once
        open: null,       // the step being recorded: { before, kind }
        last: '',         // the input type of the last step, while the next may continue it
        delivered: [],    // records the observer has already handed over
    };
    const historyObserver = new MutationObserver(function (records) {
        for (const r of records) undoHistory.delivered.push(r);
    });
    function takeHistoryRecords() {
        const records = undoHistory.delivered.concat(historyObserver.takeRecords());
        undoHistory.delivered = [];
        return records;
    }
    function clearHistory() {
        takeHistoryRecords();
        undoHistory.undo = [];
        undoHistory.redo = [];
        undoHistory.open = null;
        endRun();
    }
    // Where the selection is, by nodes: a step puts back the very nodes it changed.
    function rangeMark() {
        const r = currentRange();
        return r ? { sc: r.startContainer, so: r.startOffset, ec: r.endContainer, eo: r.endOffset } : null;
    }
    function restoreMark(m) {
        if (!m || !inBody(m.sc) || !inBody(m.ec)) return;
        const length = n => (n.nodeType === 1 ? n.childNodes.length : (n.data || '').length);
        try {
            const r = document.createRange();
            r.setStart(m.sc, Math.min(m.so, length(m.sc)));
            r.setEnd(m.ec, Math.min(m.eo, length(m.ec)));
            setRange(r);
        } catch (e) { /* the caret stays where it is */ }
    }
    // Changes seen outside any step (none is known) belong to the step before them.
    function absorbStray() {
        const records = takeHistoryRecords();
        const top = undoHistory.undo[undoHistory.undo.length - 1];
        if (records.length && top) appendRecords(top.records, records);
    }
    // kind: the input type of a change by the user, '' for the program's.
    function openStep(kind) {
        absorbStray();
        undoHistory.open = { before: rangeMark(), kind: kind };
    }
    function beginStep() {
        if (undoHistory.depth++ === 0) openStep('');
    }
    function endStep() {
        if (undoHistory.depth <= 0) return;
        if (--undoHistory.depth === 0) commitStep();
    }
    function inStep(fn) {
        beginStep();
        try {
            return fn();
        } finally {
            endStep();
        }
    }
    // The caret moved by other means than typing: the next change starts a new step.
    function endRun() { undoHistory.last = ''; }
    // Typing where the last typing ended goes on with its step; so does the drop that
    // ends a drag of text out of its place.
    function continuesLast(kind) {
        if (TYPING.has(kind)) return TYPING.has(undoHistory.last);
        return kind === 'insertFromDrop' && undoHistory.last === 'deleteByDrag';
    }
    // False when the records only set attributes and texts to what they were (a dialog
    // writing the values it read). An attribute taken away and set again counts: it
    // moved to the end of the element's attributes.
    function changesSomething(records) {
        const first = new Map();
        for (const r of records) {
            if (r.type === 'childList') return true;
            const key = r.type === 'attributes' ? r.attributeName : null;
            if (!first.has(r.target)) first.set(r.target, new Map());
            const seen = first.get(r.target);
            if (!seen.has(key)) seen.set(key, r.oldValue);
            else if (r.oldValue === null && seen.get(key) !== null) return true;
        }
        for (const [target, seen] of first) {
            for (const [key, old] of seen) {
                if ((key === null ? target.data : target.getAttribute(key)) !== old) return true;
            }
        }
        return false;
    }
    function commitStep() {
        const open = undoHistory.open || { before: null, kind: '' };
        undoHistory.open = null;
        const records = takeHistoryRecords();
        // Attributes and texts written back as they were leave nothing to undo.
        if (records.length === 0 || !changesSomething(records)) return;
        const top = undoHistory.undo[undoHistory.undo.length - 1];
        if (top && continuesLast(open.kind)) {
            appendRecords(top.records, records);
            top.after = rangeMark();
        } else {
            undoHistory.undo.push({ records: appendRecords([], records), before: open.before, after: rangeMark() });
            if (undoHistory.undo.length > HISTORY_LIMIT) undoHistory.undo.shift();
        }
        undoHistory.last = open.kind;
        undoHistory.redo = [];
    }
    // A text changed again right after its last change needs no record of its own:
    // putting back the earlier one gives the older text. A long run of typing keeps
    // one copy of its paragraph's text, not one per key.
    function appendRecords(list, records) {
        for (const r of records) {
            const last = list[list.length - 1];
            if (r.type === 'characterData' && last && last.type === 'characterData' && last.target === r.target) continue;
            list.push(r);
        }
        return list;
    }
    // Puts back what the records changed, last change first.
    function revert(records) {
        for (let i = records.length - 1; i >= 0; i--) {
            const m = records[i];
            if (m.type === 'characterData') {
                m.target.data = m.oldValue;
            } else if (m.type === 'attributes') {
                if (m.oldValue === null) m.target.removeAttributeNS(m.attributeNamespace, m.attributeName);
                else m.target.setAttributeNS(m.attributeNamespace, m.attributeName, m.oldValue);
            } else {
                for (const n of m.addedNodes) if (n.parentNode === m.target) m.target.removeChild(n);
                let ref = null;
                if (m.nextSibling && m.nextSibling.parentNode === m.target) ref = m.nextSibling;
                else if (m.previousSibling && m.previousSibling.parentNode === m.target) ref = m.previousSibling.nextSibling;
                for (const n of m.removedNodes) m.target.insertBefore(n, ref);
            }
        }
    }
    // Undo (from the undo list to the redo list) or redo (the other way). The selection is
    // out of the page while the nodes are put back: the engine moves it along with every node
    // taken away before it, which made undoing a paste of megabytes take minutes.
    function moveStep(from, to) {
        absorbStray();
        endRun();
        const step = from.pop();
        if (!step) return false;
        const was = rangeMark();
        window.getSelection().removeAllRanges();
        revert(step.records);
        to.push({ records: takeHistoryRecords(), before: step.after, after: step.before });
        restoreMark(step.before || was);
        return true;
    }
    // A paste still being read is the last step: Undo drops it, Redo takes it up again. Undo of
    // a paste going in takes back what went in, and the rest waits with the step for Redo.
    function undoStep() {
        if (pasting && !pasting.landing) {
            endRun();
            undoHistory.redo.push({ paste: dropPaste('undone') });
            return true;
        }
        const rest = pasting && pasting.step && pasting.step === undoHistory.undo[undoHistory.undo.length - 1]
            ? dropPaste('undone') : null;
        const moved = moveStep(undoHistory.undo, undoHistory.redo);
        if (moved && rest) undoHistory.redo[undoHistory.redo.length - 1].rest = rest;
        return moved;
    }
    function redoStep() {
        const top = undoHistory.redo[undoHistory.redo.length - 1];
        if (top && top.paste) {
            undoHistory.redo.pop();
            endRun();
            finishPaste();
            startPaste(top.paste);
            return true;
        }
        if (top && top.rest) finishPaste();
        const moved = moveStep(undoHistory.redo, undoHistory.undo);
        if (moved && top.rest) {
            top.rest.step = undoHistory.undo[undoHistory.undo.length - 1];
            startPaste(top.rest);
        }
        return moved;
    }
    function historyStatus(cmd) {
        if (cmd === C.UNDO && pasting) return ENABLED;
        return (cmd === C.UNDO ? undoHistory.undo : undoHistory.redo).length > 0 ? ENABLED : DISABLED;
    }

    // ---------------------------------------------------------------------
    // Selection helpers.
    function body() { return document.body; }
    function inBody(node) { const b = body(); return !!(b && node && (node === b || b.contains(node))); }
    function currentRange() {
        const sel = window.getSelection();
        const r = sel && sel.rangeCount > 0 ? sel.getRangeAt(0) : null;
        if (r && inBody(r.commonAncestorContainer)) {
            caretPending = false; // the user put it somewhere already
            return r;
        }
        return caretPending ? caretAtStart() : null;
    }
    function caretAtStart() {
        const r = document.createRange();
        r.selectNodeContents(body());
        r.collapse(true);
        return r;
    }
    // A new content is shown before it is complete in two ways, so that a long page shows its
    // first screen at once. The caret: putting it in lays the whole page out there and then,
    // before the page's display sheets have come. And long tables: a table is laid out as a
    // whole, so the rows beyond the first screens of each long table section wait outside the
    // document. Both go in once the page has been shown, or before anything reads or changes the
    // document (a call of the program, a key, a press); until then the statuses are those of a
    // caret at the start of the body.
    const ROWS_SHOWN_FIRST = 60;
    let caretPending = false;
    let heldRows = [];
    function holdLongTables() {
        for (const section of body().querySelectorAll('tbody, thead, tfoot')) {
            if (!section.isConnected || section.rows.length <= ROWS_SHOWN_FIRST) continue;
            const rest = document.createRange();
            rest.setStartBefore(section.rows[ROWS_SHOWN_FIRST]);
            rest.setEndAfter(section.lastChild);
            heldRows.push({ section: section, rows: rest.extractContents() });
        }
    }
    function showLater() {
        if (!body()) return;
        caretPending = true;
        holdLongTables();
        observer.takeRecords();
        splitObserver.takeRecords();
        requestAnimationFrame(function () { requestAnimationFrame(completeContent); });
    }
    function completeContent() {
        if (heldRows.length) {
            if (observer.takeRecords().length) changeSeen = true;
            for (const held of heldRows) held.section.appendChild(held.rows);
            heldRows = [];
            // Putting the page's own rows back is no change of the page.
            observer.takeRecords();
            splitObserver.takeRecords();
        }
        if (!caretPending) return;
        caretPending = false;
        const sel = window.getSelection();
        const r = sel && sel.rangeCount > 0 ? sel.getRangeAt(0) : null;
        if (body() && !(r && inBody(r.commonAncestorContainer))) placeCaretIn(body());
    }
    function setRange(r) {
        const sel = window.getSelection();
        sel.removeAllRanges();
        if (r) sel.addRange(r);
    }
    // The element a "Control" selection holds, or null.
    function controlElement(r) {
        r = r || currentRange();
        if (!r || r.collapsed || r.startContainer !== r.endContainer) return null;
        if (r.endOffset - r.startOffset !== 1) return null;
        const n = r.startContainer.childNodes[r.startOffset];
        if (!n || n.nodeType !== 1) return null;
        return (CONTROL_TAGS.has(n.tagName) || isAbsolute(n)) ? n : null;
    }
    function selectNode(n) {
        const r = document.createRange();
        r.selectNode(n);
        setRange(r);
    }
    // The element containing the caret or the selected text.
    function rangeParent(r) {
        if (!r) return body();
        const ctrl = controlElement(r);
        if (ctrl) return ctrl.parentElement;
        let n = r.commonAncestorContainer;
        if (n.nodeType !== 1) n = n.parentElement;
        // A selection that exactly spans one element's contents belongs to that element.
        return n || body();
    }
    function caretElement() { return rangeParent(currentRange()); }
    function closest(node, selector) {
        const el = node && (node.nodeType === 1 ? node : node.parentElement);
        const found = el ? el.closest(selector) : null;
        return inBody(found) && found !== body() ? found : null;
    }

    // Text nodes with visible text inside the range.
    function textNodesIn(r) {
        const result = [];
        const root = r.commonAncestorContainer;
        if (root.nodeType === 3) {
            if (root.data.slice(r.startOffset, r.endOffset).trim() !== '' || r.startOffset === r.endOffset) result.push(root);
            return result;
        }
        const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
        for (let n = walker.nextNode(); n; n = walker.nextNode()) {
            if (!r.intersectsNode(n)) continue;
            let text = n.data;
            if (n === r.endContainer) text = text.slice(0, r.endOffset);
            if (n === r.startContainer) text = text.slice(r.startOffset);
            if (text.trim() === '') continue;
            result.push(n);
        }
        return result;
    }

    // The engine's state of a command at the selection. Its answer lays the page out; while
    // the caret of a new content waits to go in there is no selection to ask about.
    function engineState(command) {
        if (caretPending) return false;
        try { return document.queryCommandState(command); } catch (e) { return false; }
    }
    // 7 when the whole selection has the property, 11 when part of it, 3 when none.
    function triState(r, test, command) {
        if (r.collapsed || controlElement(r)) {
            return engineState(command) ? LATCHED : ENABLED;
        }
        const nodes = textNodesIn(r);
        if (nodes.length === 0) return ENABLED;
        let on = 0;
        for (const n of nodes) if (test(n.parentElement)) on++;
        return on === 0 ? ENABLED : (on === nodes.length ? LATCHED : NINCHED);
    }
    const isBold = el => parseInt(getComputedStyle(el).fontWeight, 10) >= 600;
    const isItalic = el => /italic|oblique/.test(getComputedStyle(el).fontStyle);
    function isUnderlined(el) {
        for (let e = el; e && e !== document.documentElement; e = e.parentElement) {
            if (getComputedStyle(e).textDecorationLine.indexOf('underline') >= 0) return true;
        }
        return false;
    }

    // Font size 1..7 of an element as the font element's size attribute would give it.
    const LEGACY_PX = [10, 13, 16, 18, 24, 32, 48];
    function legacySize(el) {
        const font = el.closest('font[size]');
        if (font && inBody(font)) {
            const v = font.getAttribute('size').trim();
            let n = parseInt(v, 10);
            if (!isNaN(n)) {
                if (v[0] === '+' || v[0] === '-') n = 3 + n;
                return Math.max(1, Math.min(7, n));
            }
        }
        const px = parseFloat(getComputedStyle(el).fontSize);
        let best = 1, bestDiff = Infinity;
        LEGACY_PX.forEach(function (v, i) {
            const d = Math.abs(v - px);
            if (d < bestDiff) { bestDiff = d; best = i + 1; }
        });
        return best;
    }
    function fontName(el) {
        const family = getComputedStyle(el).fontFamily.split(',')[0] || '';
        return family.trim().replace(/^["']|["']$/g, '');
    }
    // Value and status of a per-character property over the selection.
    function uniformValue(r, read) {
        if (r.collapsed || controlElement(r)) {
            const el = r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentElement;
            return { status: ENABLED, value: read(el) };
        }
        const nodes = textNodesIn(r);
        if (nodes.length === 0) {
            const el = r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentElement;
            return { status: ENABLED, value: read(el) };
        }
        const first = read(nodes[0].parentElement);
        for (const n of nodes) {
            if (read(n.parentElement) !== first) return { status: NINCHED, value: null };
        }
        return { status: ENABLED, value: first };
    }
    function colourOf(css) {
        const m = /rgba?\((\d+),\s*(\d+),\s*(\d+)/.exec(css || '');
        if (!m) return '';
        return '#' + [m[1], m[2], m[3]].map(v => ('0' + parseInt(v, 10).toString(16)).slice(-2)).join('').toUpperCase();
    }

    function blockFormatAt(r) {
        let el = r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentElement;
        for (; el && el !== body(); el = el.parentElement) {
            const tag = el.tagName.toLowerCase();
            if (tag === 'li') {
                const list = el.parentElement ? el.parentElement.tagName.toLowerCase() : 'ul';
                const entry = BLOCK_FORMATS.find(b => b[1] === list);
                return entry ? entry[0] : 'Bulleted List';
            }
            const entry = BLOCK_FORMATS.find(b => b[1] === tag);
            if (entry) return entry[0];
            if (getComputedStyle(el).display !== 'inline' && tag !== 'font' && tag !== 'span') return 'Normal';
        }
        return 'Normal';
    }

    // ---------------------------------------------------------------------
    // Tables: a grid of slots, so rows and columns work with spanned cells.
    function cellsOfRange(r) {
        if (!r) return [];
        const start = closest(r.startContainer, 'td,th');
        if (r.collapsed || !start) return start ? [start] : [];
        const end = closest(r.endContainer, 'td,th');
        const table = start.closest('table');
        if (!end || end.closest('table') !== table) return [start];
        const result = [];
        for (const cell of table.querySelectorAll('td,th')) {
            if (cell.closest('table') === table && r.intersectsNode(cell)) result.push(cell);
        }
        return result.length ? result : [start];
    }
    function currentCell() {
        const r = currentRange();
        if (!r) return null;
        const ctrl = controlElement(r);
        return closest(ctrl || r.startContainer, 'td,th');
    }
    function rowsOf(table) {
        return Array.from(table.rows);
    }
    function span(cell, name) {
        const v = parseInt(cell.getAttribute(name), 10);
        return isNaN(v) || v < 1 ? 1 : v;
    }
    // grid[r][c] = cell; pos.get(cell) = {row, col}.
    function buildGrid(table) {
        const rows = rowsOf(table);
        const grid = rows.map(() => []);
        const pos = new Map();
        rows.forEach(function (row, ri) {
            let c = 0;
            for (const cell of row.cells) {
                while (grid[ri][c]) c++;
                pos.set(cell, { row: ri, col: c });
                const rs = span(cell, 'rowspan'), cs = span(cell, 'colspan');
                for (let y = ri; y < Math.min(rows.length, ri + rs); y++) {
                    for (let x = c; x < c + cs; x++) grid[y][x] = cell;
                }
                c += cs;
            }
        });
        const width = grid.reduce((w, row) => Math.max(w, row.length), 0);
        return { rows, grid, pos, width };
    }
    function newCellLike(cell) {
        const n = document.createElement(cell ? cell.tagName.toLowerCase() : 'td');
        if (cell) {
            for (const a of cell.attributes) {
                const name = a.name.toLowerCase();
                if (name !== 'id' && name !== 'name' && name !== 'colspan' && name !== 'rowspan') n.setAttribute(a.name, a.value);
            }
        }
        return n;
    }
    function setSpan(cell, name, value) {
        if (value <= 1) cell.removeAttribute(name); else cell.setAttribute(name, String(value));
    }
    // The cell of row ri that starts at column c or later (to insert before), or null.
    function cellAtOrAfter(g, ri, c) {
        for (const cell of g.rows[ri].cells) {
            if (g.pos.get(cell).col >= c) return cell;
        }
        return null;
    }
    function removeIfEmptyTable(table) {
        if (table.querySelector('td,th') === null) table.remove();
    }
    function placeCaretIn(node) {
        if (!node || !node.isConnected) return;
        const r = document.createRange();
        r.selectNodeContents(node);
        r.collapse(true);
        setRange(r);
    }

    const table = {
        insertRow: function (cell) {
            const t = cell.closest('table'), g = buildGrid(t), p = g.pos.get(cell);
            const row = g.rows[p.row];
            const tr = row.cloneNode(false);
            tr.removeAttribute('id');
            const done = new Set();
            for (let c = 0; c < g.width; c++) {
                const slot = g.grid[p.row][c];
                if (!slot || done.has(slot)) continue;
                done.add(slot);
                const sp = g.pos.get(slot);
                if (sp.row < p.row) {
                    setSpan(slot, 'rowspan', span(slot, 'rowspan') + 1);
                } else {
                    const n = newCellLike(slot);
                    setSpan(n, 'colspan', span(slot, 'colspan'));
                    tr.appendChild(n);
                }
            }
            row.parentNode.insertBefore(tr, row);
            placeCaretIn(tr.cells[0] || cell);
        },
        insertCol: function (cell) {
            const t = cell.closest('table'), g = buildGrid(t), p = g.pos.get(cell);
            const c = p.col;
            const done = new Set();
            let first = null;
            for (let ri = 0; ri < g.rows.length; ri++) {
                const slot = g.grid[ri][c];
                if (slot && done.has(slot)) continue;
                if (slot) done.add(slot);
                if (slot && g.pos.get(slot).col < c) {
                    setSpan(slot, 'colspan', span(slot, 'colspan') + 1);
                    continue;
                }
                const n = newCellLike(slot);
                if (slot) setSpan(n, 'rowspan', span(slot, 'rowspan'));
                g.rows[ri].insertBefore(n, cellAtOrAfter(g, ri, c));
                if (slot === cell) first = n;
            }
            placeCaretIn(first || cell);
        },
        insertCell: function (cell) {
            const n = newCellLike(cell);
            cell.parentNode.insertBefore(n, cell);
            placeCaretIn(n);
        },
        deleteRows: function (cells) {
            const t = cells[0].closest('table'), g = buildGrid(t);
            const doomed = new Set();
            for (const cell of cells) {
                const p = g.pos.get(cell);
                for (let y = p.row; y < Math.min(g.rows.length, p.row + span(cell, 'rowspan')); y++) doomed.add(y);
            }
            const order = Array.from(doomed).sort((a, b) => b - a);
            for (const ri of order) {
                const gr = buildGrid(t);
                const row = gr.rows[ri];
                const done = new Set();
                for (let c = 0; c < gr.width; c++) {
                    const slot = gr.grid[ri][c];
                    if (!slot || done.has(slot)) continue;
                    done.add(slot);
                    const sp = gr.pos.get(slot), rs = span(slot, 'rowspan');
                    if (sp.row < ri) {
                        setSpan(slot, 'rowspan', rs - 1);
                    } else if (rs > 1 && ri + 1 < gr.rows.length) {
                        // A cell reaching below moves down into the next row.
                        setSpan(slot, 'rowspan', rs - 1);
                        gr.rows[ri + 1].insertBefore(slot, cellAtOrAfter(gr, ri + 1, sp.col));
                    }
                }
                row.remove();
            }
            const next = t.isConnected ? t.querySelector('td,th') : null;
            removeIfEmptyTable(t);
            if (t.isConnected) placeCaretIn(next);
        },
        deleteCols: function (cells) {
            const t = cells[0].closest('table'), g = buildGrid(t);
            const doomed = new Set();
            for (const cell of cells) {
                const p = g.pos.get(cell);
                for (let x = p.col; x < p.col + span(cell, 'colspan'); x++) doomed.add(x);
            }
            const order = Array.from(doomed).sort((a, b) => b - a);
            for (const c of order) {
                const gc = buildGrid(t);
                const done = new Set();
                for (let ri = 0; ri < gc.rows.length; ri++) {
                    const slot = gc.grid[ri][c];
                    if (!slot || done.has(slot)) continue;
                    done.add(slot);
                    const cs = span(slot, 'colspan');
                    if (cs > 1) setSpan(slot, 'colspan', cs - 1); else slot.remove();
                }
            }
            for (const row of rowsOf(t)) if (row.cells.length === 0) row.remove();
            removeIfEmptyTable(t);
            if (t.isConnected) placeCaretIn(t.querySelector('td,th'));
        },
        deleteCells: function (cells) {
            const t = cells[0].closest('table');
            for (const cell of cells) {
                const row = cell.parentNode;
                cell.remove();
                if (row.cells.length === 0) row.remove();
            }
            removeIfEmptyTable(t);
            if (t.isConnected) placeCaretIn(t.querySelector('td,th'));
        },
        // The selected cells must fill a rectangle of the grid.
        mergeRect: function (cells) {
            if (cells.length < 2) return null;
            const t = cells[0].closest('table');
            if (cells.some(c => c.closest('table') !== t)) return null;
            const g = buildGrid(t);
            let top = Infinity, left = Infinity, bottom = -1, right = -1;
            for (const cell of cells) {
                const p = g.pos.get(cell);
                top = Math.min(top, p.row); left = Math.min(left, p.col);
                bottom = Math.max(bottom, p.row + span(cell, 'rowspan') - 1);
                right = Math.max(right, p.col + span(cell, 'colspan') - 1);
            }
            const inside = new Set(cells);
            for (let y = top; y <= bottom; y++) {
                for (let x = left; x <= right; x++) {
                    const slot = g.grid[y] && g.grid[y][x];
                    if (!slot || !inside.has(slot)) return null;
                }
            }
            return { g, top, left, bottom, right };
        },
        merge: function (cells) {
            const rect = table.mergeRect(cells);
            if (!rect) return false;
            const ordered = cells.slice().sort(function (a, b) {
                const pa = rect.g.pos.get(a), pb = rect.g.pos.get(b);
                return pa.row - pb.row || pa.col - pb.col;
            });
            const first = ordered[0];
            for (const cell of ordered.slice(1)) {
                if (cell.innerHTML.trim() !== '' && cell.innerHTML !== '<br>') {
                    if (first.innerHTML === '<br>') first.innerHTML = '';
                    while (cell.firstChild) first.appendChild(cell.firstChild);
                }
                cell.remove();
            }
            setSpan(first, 'colspan', rect.right - rect.left + 1);
            setSpan(first, 'rowspan', rect.bottom - rect.top + 1);
            table.dropEmptyRows(first.closest('table'));
            placeCaretIn(first);
            return true;
        },
        // Rows left without a cell go; the cells reaching over them get shorter.
        dropEmptyRows: function (t) {
            for (;;) {
                const g = buildGrid(t);
                const ri = g.rows.findIndex(row => row.cells.length === 0);
                if (ri < 0) return;
                const done = new Set();
                for (const slot of g.grid[ri] || []) {
                    if (!slot || done.has(slot)) continue;
                    done.add(slot);
                    setSpan(slot, 'rowspan', span(slot, 'rowspan') - 1);
                }
                g.rows[ri].remove();
            }
        },
        canSplit: cell => span(cell, 'colspan') > 1 || span(cell, 'rowspan') > 1,
        split: function (cell) {
            const t = cell.closest('table'), g = buildGrid(t), p = g.pos.get(cell);
            const cs = span(cell, 'colspan'), rs = span(cell, 'rowspan');
            if (cs > 1) {
                setSpan(cell, 'colspan', 1);
                let after = cell.nextSibling;
                for (let i = 1; i < cs; i++) {
                    const n = newCellLike(cell);
                    setSpan(n, 'rowspan', rs);
                    cell.parentNode.insertBefore(n, after);
                }
            } else if (rs > 1) {
                setSpan(cell, 'rowspan', 1);
                for (let y = p.row + 1; y < Math.min(g.rows.length, p.row + rs); y++) {
                    g.rows[y].insertBefore(newCellLike(cell), cellAtOrAfter(g, y, p.col));
                }
            }
            placeCaretIn(cell);
        },
    };

    // ---------------------------------------------------------------------
    // Absolute positioning, z-order and locks.
    function isAbsolute(el) {
        return !!(el && el.nodeType === 1 && el.style && el.style.position === 'absolute');
    }
    // The element positioning commands act on: the selected element, else the
    // absolutely positioned element around the caret.
    function positionTarget(r) {
        r = r || currentRange();
        if (!r) return null;
        const ctrl = controlElement(r);
        if (ctrl) return ctrl;
        let el = r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentElement;
        for (; el && el !== body(); el = el.parentElement) if (isAbsolute(el)) return el;
        return null;
    }
    function zOf(el) { const z = parseInt(el.style.zIndex, 10); return isNaN(z) ? 0 : z; }
    function positionedOthers(el) {
        return Array.from(body().querySelectorAll('*')).filter(e => e !== el && isAbsolute(e));
    }
    function makeAbsolute(el) {
        if (isAbsolute(el)) {
            el.style.removeProperty('position');
            el.style.removeProperty('left');
            el.style.removeProperty('top');
            el.style.removeProperty('z-index');
            state.locked.delete(el);
        } else {
            const rect = el.getBoundingClientRect();
            el.style.position = 'absolute';
            const parent = el.offsetParent || body();
            const pr = parent === body() ? { left: -window.scrollX, top: -window.scrollY } : parent.getBoundingClientRect();
            el.style.left = Math.round(rect.left - pr.left) + 'px';
            el.style.top = Math.round(rect.top - pr.top) + 'px';
            const others = positionedOthers(el).map(zOf).filter(z => z > 0);
            el.style.zIndex = String((others.length ? Math.max.apply(null, others) : 0) + 1);
        }
        if (el.getAttribute('style') === '') el.removeAttribute('style');
    }
    // Above text: z-index 1 and up; below text: -1 and down.
    function zOrder(el, command) {
        const z = zOf(el);
        const above = z >= 0;
        const layer = positionedOthers(el).map(zOf).filter(v => (v >= 0) === above);
        let nz = z;
        switch (command) {
        case C.BRING_TO_FRONT:
            nz = layer.length ? Math.max.apply(null, layer) + 1 : z;
            if (!above && nz >= 0) nz = -1;
            break;
        case C.SEND_TO_BACK:
            nz = layer.length ? Math.min.apply(null, layer) - 1 : z;
            if (above && nz < 1) {
                // Make room above text: move the others up.
                for (const o of positionedOthers(el)) if (zOf(o) >= 1) o.style.zIndex = String(zOf(o) + (1 - nz));
                nz = 1;
            }
            break;
        case C.BRING_FORWARD: {
            const higher = layer.filter(v => v >= z);
            nz = higher.length ? Math.min.apply(null, higher) + 1 : z;
            if (!above && nz >= 0) nz = -1;
            break;
        }
        case C.SEND_BACKWARD: {
            const lower = layer.filter(v => v <= z);
            nz = lower.length ? Math.max.apply(null, lower) - 1 : z;
            if (above && nz < 1) nz = 1;
            break;
        }
        case C.BRING_ABOVE_TEXT:
            if (!above || z === 0) {
                const all = positionedOthers(el).map(zOf).filter(v => v > 0);
                nz = (all.length ? Math.max.apply(null, all) : 0) + 1;
            }
            break;
        case C.SEND_BELOW_TEXT:
            if (above) {
                const all = positionedOthers(el).map(zOf).filter(v => v < 0);
                nz = (all.length ? Math.min.apply(null, all) : 0) - 1;
            }
            break;
        }
        el.style.zIndex = String(nz);
    }

    // Dragging an absolutely positioned element, on the grid when SnapToGrid is on.
    let drag = null;
    function onMouseDown(e) {
        endRun();
        if ((e.button !== 0 && e.button !== 2) || !inBody(e.target)) return;
        const t = e.target;
        let target = null;
        if (CONTROL_TAGS.has(t.tagName)) target = t;
        else if (isAbsolute(t)) target = t;
        if (!target) return;
        // A press on a picture (or another object) selects it as an element.
        e.preventDefault();
        selectNode(target);
        scheduleStatus();
        if (e.button === 0 && isAbsolute(target) && !state.locked.has(target)) {
            openStep('');
            drag = { el: target, x: e.clientX, y: e.clientY,
                left: parseFloat(target.style.left) || 0, top: parseFloat(target.style.top) || 0, moved: false };
        }
    }
    function onMouseMove(e) {
        if (!drag) return;
        let left = drag.left + e.clientX - drag.x, top = drag.top + e.clientY - drag.y;
        if (state.snapToGrid) {
            left = Math.round(left / state.grid) * state.grid;
            top = Math.round(top / state.grid) * state.grid;
        }
        drag.el.style.left = left + 'px';
        drag.el.style.top = top + 'px';
        drag.moved = true;
        e.preventDefault();
    }
    function onMouseUp() {
        if (drag && drag.moved) {
            if (undoHistory.depth === 0) commitStep();
            notify('changed');
        }
        drag = null;
    }

    // ---------------------------------------------------------------------
    // Inserting HTML at the caret: the HTML goes in as written (attributes,
    // scripts and unknown elements included); it never runs.
    function fragmentOf(html) {
        const tpl = document.createElement('template');
        tpl.innerHTML = html;
        return document.importNode(tpl.content, true);
    }
    function hasBlock(fragment) {
        for (const el of fragment.querySelectorAll('*')) if (BLOCK_TAGS.has(el.tagName)) return true;
        return false;
    }
    // The inline elements (bold, font, link) that hold a node, innermost first.
    function inlineAncestors(node) {
        const list = [];
        let el = node.nodeType === 1 ? node : node.parentElement;
        for (; el && el !== body() && INLINE_FORMATTING.has(el.tagName); el = el.parentElement) list.push(el);
        return list;
    }
    // Deletes the selected content. An inline element that the deletion leaves empty
    // goes as well: no empty <b></b> stays in the page, and what comes in its place
    // does not take the formatting of the text it replaces.
    function deleteSelected(r) {
        if (r.collapsed) return;
        const around = inlineAncestors(r.startContainer).concat(inlineAncestors(r.endContainer));
        r.deleteContents();
        for (const el of around) {
            if (!el.isConnected || el.firstElementChild || el.textContent !== '') continue;
            if (el.contains(r.startContainer)) {
                r.setStartBefore(el);
                r.collapse(true);
            }
            el.remove();
        }
    }
    // At the caret, or at the range `at` without touching the selection (a paste that went in
    // while the user went on). Answers the place after what went in. A fragment with a block
    // (or the first part of a paste that has one: `blocky`) splits the paragraph it goes into.
    function insertHtml(html, at) { return insertFragment(fragmentOf(html), at); }
    function insertFragment(fragment, at, blocky) {
        let r = at || currentRange();
        if (!r) {
            r = document.createRange();
            r.selectNodeContents(body());
            r.collapse(false);
        }
        deleteSelected(r);
        const last = fragment.lastChild;
        // A block cannot stand inside a paragraph or heading: split it there.
        const container = closest(r.startContainer, 'p,h1,h2,h3,h4,h5,h6');
        if (container && (blocky === undefined ? hasBlock(fragment) : blocky)) {
            const tail = document.createRange();
            tail.setStart(r.startContainer, r.startOffset);
            tail.setEndAfter(container.lastChild || container);
            const rest = tail.extractContents();
            const after = container.cloneNode(false);
            after.removeAttribute('id');
            after.appendChild(rest);
            container.parentNode.insertBefore(fragment, container.nextSibling);
            if (after.textContent.trim() !== '' || after.querySelector('img,table,input,br')) {
                (last || container).parentNode.insertBefore(after, (last || container).nextSibling);
            }
            if (container.textContent.trim() === '' && !container.querySelector('img,table,input')
                && container.id === '') {
                container.remove();
            }
        } else {
            r.insertNode(fragment);
        }
        if (last && last.isConnected) {
            const c = document.createRange();
            c.setStartAfter(last);
            c.collapse(true);
            if (!at) setRange(c);
            return c;
        }
        return r;
    }

    // ---------------------------------------------------------------------
    // The clipboard gets the selected markup itself. The engine would write every
    // computed style of the selection into it (the display styles of the editor
    // among them) and turn font elements into styled spans; a paste would carry all
    // that into the page.
    const INLINE_FORMATTING = new Set(['A', 'ABBR', 'B', 'BIG', 'CITE', 'CODE', 'DEL', 'DFN', 'EM',
        'FONT', 'I', 'INS', 'KBD', 'MARK', 'NOBR', 'Q', 'S', 'SAMP', 'SMALL', 'SPAN', 'STRIKE',
        'STRONG', 'SUB', 'SUP', 'TT', 'U', 'VAR']);
    function selectionMarkup(r) {
        const holder = document.createElement('div');
        holder.appendChild(r.cloneContents());
        // The inline elements around the selection carry its formatting (bold, font).
        let el = r.commonAncestorContainer;
        if (el.nodeType !== 1) el = el.parentElement;
        if (!controlElement(r)) {
            for (; el && el !== body() && INLINE_FORMATTING.has(el.tagName); el = el.parentElement) {
                const wrapper = el.cloneNode(false);
                wrapper.removeAttribute('id');
                while (holder.firstChild) wrapper.appendChild(holder.firstChild);
                holder.appendChild(wrapper);
            }
        }
        return holder.innerHTML;
    }
    // Answers whether the clipboard was filled.
    function fillClipboard(e) {
        const r = currentRange();
        if (!r || r.collapsed || !e.clipboardData) return false;
        const markup = selectionMarkup(r);
        rememberCopiedPictures(markup);
        e.clipboardData.setData('text/html', markup);
        e.clipboardData.setData('text/plain', window.getSelection().toString());
        e.preventDefault();
        return true;
    }
    function onCopy(e) { fillClipboard(e); }
    // The engine leaves the selection in place when the event is handled here; inside
    // its own cut command it takes no second command, which then follows it.
    let cutLeftSelection = false;
    function onCut(e) {
        inStep(function () {
            if (fillClipboard(e) && !engineCommand('delete')) cutLeftSelection = true;
        });
    }
    // HTML from the clipboard goes in with its markup, as pasteHTML puts it: the engine's
    // own paste would turn font elements into styled spans. Another program's copy is a
    // document: only its content comes in, the fragment it marked or else its body. It goes
    // through DOMPurify (loaded into this world before this script) as an allow-list: the
    // elements and attributes of text, links, pictures, tables and lists, addresses that lead
    // to the web, to mail or relative (a picture's also to a file of this computer or to
    // picture data). Everything else goes: a script, style, noscript, template, frame, plug-in,
    // svg, math or form with its content, anything else with only its tag. What is kept must
    // read the same when the stored page is read again, where a browser with scripting reads
    // noscript content as raw text; what would read otherwise, or a paste the sanitizer is
    // missing for, comes in as text. Insert HTML (pasteHtml) is the way to put code into a page
    // on purpose.
    const PASTE_TAGS = ['a', 'abbr', 'acronym', 'address', 'b', 'bdi', 'bdo', 'big', 'blockquote', 'br',
        'caption', 'center', 'cite', 'code', 'col', 'colgroup', 'dd', 'del', 'dfn', 'div', 'dl', 'dt', 'em',
        'figcaption', 'figure', 'font', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'hr', 'i', 'img', 'ins', 'kbd',
        'li', 'mark', 'marquee', 'nobr', 'ol', 'p', 'pre', 'q', 's', 'samp', 'small', 'span', 'strike',
        'strong', 'sub', 'sup', 'table', 'tbody', 'td', 'tfoot', 'th', 'thead', 'tr', 'tt', 'u', 'ul', 'var',
        'wbr'];
    const PASTE_ATTRIBUTES = ['abbr', 'align', 'alt', 'behavior', 'bgcolor', 'border', 'cellpadding',
        'cellspacing', 'class', 'clear', 'color', 'colspan', 'datetime', 'dir', 'direction', 'face', 'frame',
        'headers', 'height', 'href', 'hspace', 'lang', 'loop', 'name', 'noshade', 'nowrap', 'reversed',
        'rowspan', 'rules', 'scope', 'scrollamount', 'scrolldelay', 'size', 'span', 'src', 'start',
        'style', 'summary', 'target', 'title', 'type', 'valign', 'value', 'vspace', 'width'];
    // Dropped with their content: what is active or raw text, and what shows nothing of the text.
    const PASTE_DROPPED_WITH_CONTENT = ['annotation-xml', 'applet', 'audio', 'button', 'datalist', 'embed',
        'fieldset', 'form', 'frame', 'frameset', 'head', 'iframe', 'input', 'listing', 'math', 'meta', 'link',
        'base', 'noembed', 'noframes', 'noscript', 'object', 'optgroup', 'option', 'plaintext', 'script',
        'select', 'style', 'svg', 'template', 'textarea', 'title', 'video', 'xmp'];
    // Web, mail and relative addresses; a scheme of other letters is none of them.
    const WEB_ADDRESS = /^(?:(?:https?|mailto):|[^a-z]|[a-z+.\-]+(?:[^a-z+.\-:]|$))/i;
    // Browsers skip blanks and control characters in an address.
    function addressForm(value) { return String(value).replace(/[\u0000-\u0020\u00a0\u1680\u180e\u2000-\u2029\u205f\u3000]/g, ''); }
    // A picture of this computer ("file:") in a paste or a dropped HTML stays only where this
    // program put it on the clipboard itself (an editor's copy or cut in this run: the editor
    // puts its own markup there), or where the file is one of the project's pictures: it lies
    // in one of the folders the program names (the export folder's vok, those of the file
    // register). Any other came with someone else's clipboard (a web page's copy handler,
    // another program), and the export would copy the file into the site and publish it: the
    // picture goes, its alt text stays as text, and the program is told how many went.
    const pastePictures = { folders: new Set(), copied: new Set(), own: new Set() };
    let localPicturesDropped = 0;
    const localPicturesGone = new WeakSet();
    // The file a "file:" address names on this computer, as the address reads it (its encoding
    // undone, "." and ".." resolved); null for any other address and for another host's file.
    function localPicturePath(value) {
        const v = addressForm(value);
        if (!/^file:/i.test(v)) return null;
        try {
            const url = new URL(v);
            if (url.hostname !== '' && url.hostname !== 'localhost') return null;
            return decodeURIComponent(url.pathname).replace(/\/{2,}/g, '/');
        } catch (e) {
            return null;
        }
    }
    // Whether value names a file of this computer that a paste may not bring.
    function isForeignLocalPicture(value) {
        if (!/^file:/i.test(addressForm(value))) return false;
        const path = localPicturePath(value);
        if (path === null) return true;
        if (pastePictures.own.has(path) || pastePictures.copied.has(path)) return false;
        return !pastePictures.folders.has(path.slice(0, path.lastIndexOf('/') + 1));
    }
    // The pictures of this computer that markup the editor puts on the clipboard names: a paste
    // of them (here at once, in the program's other editors once it has told them) keeps them.
    function rememberCopiedPictures(markup) {
        const reader = new DOMParser().parseFromString('<!DOCTYPE html><body>', 'text/html');
        reader.body.innerHTML = markup;
        const paths = [];
        const take = function (address) {
            const path = localPicturePath(address);
            if (path !== null && !pastePictures.own.has(path)) {
                pastePictures.own.add(path);
                paths.push(path);
            }
        };
        for (const img of reader.body.querySelectorAll('img[src]')) take(img.getAttribute('src'));
        for (const el of reader.body.querySelectorAll('[style]')) {
            for (const m of el.getAttribute('style').matchAll(/url\(\s*["']?([^"')]*)/gi)) take(m[1]);
        }
        if (paths.length) notify('copiedPictures', paths);
    }
    // The pictures a paste took out go as their alt text; the program hears of them once the
    // paste is in.
    function replaceGoneLocalPictures(fragment) {
        for (const img of Array.from(fragment.querySelectorAll('img'))) {
            if (!localPicturesGone.has(img)) continue;
            img.replaceWith(document.createTextNode(img.getAttribute('alt') || ''));
            ++localPicturesDropped;
        }
        if (localPicturesDropped) queueMicrotask(reportLocalPicturesDropped);
    }
    let localPicturesReport = false;
    function reportLocalPicturesDropped() {
        if (!localPicturesDropped || localPicturesReport) return;
        if (pasting) { // a large paste still going in: one report for all of it
            localPicturesReport = true;
            requestAnimationFrame(function () {
                localPicturesReport = false;
                reportLocalPicturesDropped();
            });
            return;
        }
        notify('localPicturesDropped', { count: localPicturesDropped });
        localPicturesDropped = 0;
    }
    function isPictureAddress(value) {
        const v = addressForm(value);
        return WEB_ADDRESS.test(v) || /^file:/i.test(v) || /^data:image\//i.test(v);
    }
    // The addresses a style's url() gives, as the engine reads them (escapes undone): only
    // picture addresses may stay; a declaration that holds another goes. A style that may hold
    // an address (a function, an escape) is kept as the engine reads it, so no declaration the
    // engine would read another way, or not at all, comes in.
    const styleReader = document.implementation.createHTMLDocument('').createElement('span');
    function safeStyle(value) {
        if (!/[(\\]/.test(value)) return value;
        const style = styleReader.style;
        style.cssText = value;
        for (const name of Array.from(style)) {
            const v = style.getPropertyValue(name);
            for (const m of v.matchAll(/url\(\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|([^)]*))\s*\)/gi)) {
                const address = (m[1] !== undefined ? m[1] : m[2] !== undefined ? m[2] : m[3]).replace(/\\(.)/g, '$1');
                if (!isPictureAddress(address) || isForeignLocalPicture(address)) {
                    if (isForeignLocalPicture(address)) {
                        ++localPicturesDropped;
                        queueMicrotask(reportLocalPicturesDropped);
                    }
                    style.removeProperty(name);
                    break;
                }
            }
        }
        return style.cssText;
    }
    let purifier;
    function pasteSanitizer() {
        if (purifier !== undefined) return purifier;
        purifier = null;
        if (typeof window.DOMPurify !== 'function') return null;
        const p = window.DOMPurify(window);
        if (!p.isSupported) return null;
        p.setConfig({
            ALLOWED_TAGS: PASTE_TAGS, ALLOWED_ATTR: PASTE_ATTRIBUTES, ALLOWED_URI_REGEXP: WEB_ADDRESS,
            FORBID_CONTENTS: PASTE_DROPPED_WITH_CONTENT, KEEP_CONTENT: true, ALLOW_DATA_ATTR: false,
            ALLOW_ARIA_ATTR: false, ALLOW_UNKNOWN_PROTOCOLS: false, SAFE_FOR_TEMPLATES: false,
            WHOLE_DOCUMENT: false, RETURN_DOM_FRAGMENT: true,
        });
        const order = new WeakMap();
        p.addHook('beforeSanitizeAttributes', function (node) {
            if (node.attributes) order.set(node, Array.from(node.attributes, a => a.name));
        });
        p.addHook('uponSanitizeAttribute', function (node, e) {
            // A value that closes an element would end a raw-text element it came to stand in.
            if (e.attrValue.indexOf('</') >= 0) { e.keepAttr = false; return; }
            if (e.attrName === 'src') {
                // Pictures: web, relative, a file of this computer, or picture data.
                if (node.nodeName !== 'IMG' || !isPictureAddress(e.attrValue)) e.keepAttr = false;
                else if (isForeignLocalPicture(e.attrValue)) { e.keepAttr = false; localPicturesGone.add(node); }
                else e.forceKeepAttr = true;
            } else if (e.attrName === 'style') {
                e.attrValue = safeStyle(e.attrValue);
                if (e.attrValue === '') e.keepAttr = false;
            } else if (e.attrName === 'href' && !WEB_ADDRESS.test(addressForm(e.attrValue))) {
                e.keepAttr = false;
            }
        });
        // The sanitizer puts the attributes it keeps back in reverse order; the page keeps its own.
        p.addHook('afterSanitizeAttributes', function (node) {
            const names = order.get(node);
            if (!names || !node.attributes || node.attributes.length < 2) return;
            for (const name of names) {
                const value = node.getAttribute(name);
                if (value === null) continue;
                node.removeAttribute(name);
                node.setAttribute(name, value);
            }
        });
        purifier = p;
        return p;
    }
    // The fragment as the sanitizer keeps it, serialized; a link that lost its address keeps
    // its text.
    function purified(p, html) {
        const fragment = p.sanitize(html);
        replaceGoneLocalPictures(fragment);
        for (const a of Array.from(fragment.querySelectorAll('a'))) {
            if (!a.hasAttribute('href') && !a.hasAttribute('name')) a.replaceWith(...a.childNodes);
        }
        const holder = document.createElement('template');
        holder.content.appendChild(fragment);
        return holder.innerHTML;
    }
    // The stored page is read by a browser with scripting, which reads a noscript element's
    // content as raw text, as every browser reads noembed's.
    function asReadWithScripting(html) { return html.replace(/<(\/?)noscript(?=[\s\/>])/gi, '<$1noembed'); }
    // The pasted HTML as it may go into the page, or null when it cannot go in as HTML.
    function sanitizedPaste(html) {
        const p = pasteSanitizer();
        if (!p) return null;
        try {
            const kept = purified(p, html);
            const reread = asReadWithScripting(kept);
            return purified(p, reread) === reread ? kept : null;
        } catch (e) {
            return null;
        }
    }
    function escapedText(text) {
        return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
    }
    // A plain text: its line breaks are breaks.
    function textAsHtml(text) { return escapedText(text).replace(/\r\n?|\n/g, '<br>'); }
    function clipboardFragment(html) {
        const start = html.indexOf('<!--StartFragment-->'), end = html.lastIndexOf('<!--EndFragment-->');
        if (start >= 0 && end > start) html = html.slice(start + '<!--StartFragment-->'.length, end);
        if (isWholeDocument(html) || /<body[\s>]/i.test(html)) html = new DOMParser().parseFromString(html, 'text/html').body.innerHTML;
        return html;
    }
    // A paste is read off the page, then goes into it, as one step of the undo history. A large
    // one goes by steps, a few each animation frame, so that the engine keeps drawing and
    // answering and the program learns how far it is ('paste' events):
    // - reading: the clipboard's markup is parsed a slice at a time into a document of its own,
    //   whole top-level nodes are taken from it as they are complete, and each part is sanitized
    //   into nodes kept outside the page. The document is the page before the paste: whatever
    //   reads it meanwhile (a save) gets that at once, with the paste following as a change of
    //   its own; a key or press goes into the page as it stands, and the paste goes in where it
    //   was made. Undo drops the paste (Redo takes it up again); a new document drops it.
    // - landing: the parts go in where the paste was made, as many each frame as the engine lays
    //   out in a short time (laying out megabytes at once would hold it for minutes). The page
    //   read meanwhile holds the paste whole: the parts still outside stand in its text at their
    //   place. Undo takes back what went in and keeps the rest, for Redo.
    const PASTE_PART = 64 * 1024;   // a plain text longer than this goes in as paragraphs
    const PASTE_SLICE = 16 * 1024;  // characters of markup read, sanitized or put in at a time
    const PASTE_FRAME_MS = 40;      // reading in one animation frame
    const PASTE_WITHOUT_FRAMES_MS = 200; // the next step when no frame has come by then
    // Each frame with a change lays out the page around it, in a time that grows with the page
    // (about as long as laying out a few parts when it holds megabytes). So the parts that go in
    // in one frame grow with what is in: an eighth of it, up to this many.
    const LAND_PARTS_MOST = 4;
    let pasting = null;             // { id, source, ready, blocky, at, caret, budget, landing, step }
    let pastes = 0;
    let lastPasteIn = true;         // the last paste went in whole (or none was made)
    const HTML_NS = 'http://www.w3.org/1999/xhtml';
    // A formula or drawing (math, svg) the clipboard leaves open holds everything after it, and
    // with it goes as the sanitizer drops it. One still open at the fragment's end gives its text
    // and the HTML within it as they stand; what draws the formula or picture goes.
    function openForeignRoot(reader) {
        let n = reader.body;
        while (n.lastChild) n = n.lastChild;
        let root = null;
        for (; n && n !== reader.body; n = n.parentNode) {
            if (n.nodeType === 1 && n.namespaceURI !== HTML_NS && n.parentNode && n.parentNode.namespaceURI === HTML_NS) root = n;
        }
        return root;
    }
    function openUpForeign(root) {
        const kept = root.ownerDocument.createDocumentFragment();
        (function take(node) {
            for (const n of Array.from(node.childNodes)) {
                if (n.nodeType === 3) kept.appendChild(n);
                else if (n.nodeType === 1 && n.namespaceURI === HTML_NS) kept.appendChild(n);
                else if (n.nodeType === 1 && !PASTE_DROPPED_WITH_CONTENT.includes(n.localName.toLowerCase())) take(n);
            }
        })(root);
        root.replaceWith(kept);
    }
    function openUpForeignRoots(reader) {
        let opened = false;
        for (let root = openForeignRoot(reader); root; root = openForeignRoot(reader)) {
            openUpForeign(root);
            opened = true;
        }
        return opened;
    }
    // The parts of a paste, taken one after the other: next() answers a part (HTML that may go
    // in as it is, a string, or HTML still to sanitize, { html }), null when none is ready yet
    // and undefined when there are no more; ended() whether next() has no more to give;
    // progress() how much of it is read (0 to 1).
    function listedParts(parts) {
        let next = 0;
        return {
            next: function () {
                if (next >= parts.length) return undefined;
                const part = parts[next];
                parts[next++] = null;
                return part;
            },
            ended: () => next >= parts.length,
            progress: () => (parts.length ? next / parts.length : 1),
        };
    }
    // A short paste is one part, as written (read as a whole where a formula or drawing may
    // stand open in it). A longer one is parsed a slice at a time, in the body of a document of
    // its own, as the page would read it; the body's top-level nodes are whole once the parser
    // has gone past them, all but the last, and go into parts of about a slice each.
    function htmlParts(html) {
        if (html.length <= PASTE_SLICE) {
            if (!/<(?:math|svg)[\s\/>]/i.test(html)) return [{ html: html }];
            const reader = new DOMParser().parseFromString('<!DOCTYPE html><body>', 'text/html');
            reader.body.innerHTML = html;
            if (!openUpForeignRoots(reader)) return [{ html: html }];
            return [{ html: reader.body.innerHTML }];
        }
        const reader = document.implementation.createHTMLDocument('');
        reader.open();
        reader.write('<!DOCTYPE html><body>');
        let read = 0, closed = false, part = '';
        const parts = [];
        function take(keepLast) {
            const b = reader.body;
            for (let n = b.firstChild; n && !(keepLast && n === b.lastChild); n = b.firstChild) {
                part += n.nodeType === 1 ? n.outerHTML : n.nodeType === 3 ? escapedText(n.data) : '';
                n.remove();
                if (part.length >= PASTE_SLICE) { parts.push({ html: part }); part = ''; }
            }
        }
        return {
            next: function () {
                if (parts.length) return parts.shift();
                if (closed) return undefined;
                if (read < html.length) {
                    reader.write(html.slice(read, read + PASTE_SLICE));
                    read += PASTE_SLICE;
                    take(true);
                } else {
                    reader.close();
                    closed = true;
                    openUpForeignRoots(reader);
                    take(false);
                    if (part) parts.push({ html: part });
                }
                return parts.length ? parts.shift() : closed ? undefined : null;
            },
            ended: () => closed && !parts.length,
            progress: () => Math.min(read, html.length) / html.length,
        };
    }
    // A long text goes in as paragraphs, one a line (the end of its last line makes none): the
    // engine lays out one paragraph of megabytes, or takes its own paste of them, for minutes.
    function longTextParts(text) {
        text = String(text).replace(/(?:\r\n?|\n)$/, '');
        const lineEnd = /\r\n?|\n/g;
        let from = 0;
        return {
            next: function () {
                if (from > text.length) return undefined;
                let part = '';
                while (part.length < PASTE_SLICE && from <= text.length) {
                    lineEnd.lastIndex = from;
                    const m = lineEnd.exec(text);
                    const line = text.slice(from, m ? m.index : text.length);
                    from = m ? m.index + m[0].length : text.length + 1;
                    part += '<p>' + (line ? escapedText(line) : '<br>') + '</p>';
                }
                return part;
            },
            ended: () => from > text.length,
            progress: () => Math.min(from, text.length) / Math.max(1, text.length),
        };
    }
    // A part of the clipboard's HTML as it may go in: sanitized, or as text.
    function keptPart(html) {
        const kept = sanitizedPaste(html);
        if (kept !== null) return kept;
        const reader = new DOMParser().parseFromString('<!DOCTYPE html><body>', 'text/html');
        reader.body.innerHTML = html;
        for (const el of reader.body.querySelectorAll(PASTE_DROPPED_WITH_CONTENT.join(','))) el.remove();
        return escapedText(reader.body.textContent);
    }
    // What a paste or a drop of this data puts into the page, in parts: HTML that may go in as
    // it is (a string) or HTML still to sanitize ({ html }). Null for what the engine takes
    // itself: a short plain text, files.
    function transferred(data) {
        if (!data) return null;
        const html = data.getData('text/html');
        const text = data.getData('text/plain');
        if (html) {
            const fragment = clipboardFragment(html);
            if (pasteSanitizer()) return htmlParts(fragment);
            if (!text) return [keptPart(fragment)];
            return text.length > PASTE_PART ? longTextParts(text) : [textAsHtml(text)];
        }
        return text.length > PASTE_PART ? longTextParts(text) : null;
    }
    // One step of the paste: reading and sanitizing parts for about budgetMs (at least one
    // part), or putting in the parts that go in this frame; Infinity does all that is left.
    function pasteStep(budgetMs) {
        const p = pasting;
        if (!p) return;
        const start = performance.now();
        while (!p.landing) {
            const part = p.source.next();
            if (part === undefined) {
                beginLanding(p);
                break;
            }
            if (part !== null) {
                const html = typeof part === 'string' ? part : keptPart(part.html);
                const nodes = fragmentOf(html);
                if (!p.blocky && hasBlock(nodes)) p.blocky = true;
                if (nodes.firstChild) p.ready.push({ html: html, nodes: nodes });
            }
            // A paste read to its end goes in now: one of a single part at once.
            if (performance.now() - start >= budgetMs && !p.source.ended()) break;
        }
        // Parts go in outside a step the program holds open (it gets the changes it makes).
        if (p.landing && pasting === p && (undoHistory.depth === 0 || budgetMs === Infinity)) {
            const count = Math.min(LAND_PARTS_MOST, Math.max(1, Math.ceil(p.landing.landed / 8)));
            for (let n = budgetMs === Infinity ? Infinity : count; n > 0 && p.ready.length; n--) landPart(p);
            if (!p.ready.length) endLanding(p);
        }
        if (pasting === p) reportPaste(p);
    }
    // The program learns how far a paste is: thousandths, the first half reading (while the
    // page does not hold the paste), the second putting it in; at its end, how it ended ('in',
    // 'stopped', 'undone', or 'replaced' by a new document; 'read' when the page had been read
    // with the paste whole before that).
    function reportPaste(p, ended) {
        let done = 1000;
        if (!ended) {
            done = p.landing ? 500 + Math.floor(500 * p.landing.landed / Math.max(1, p.landing.landed + p.ready.length))
                : Math.floor(499 * p.source.progress());
        }
        const report = { id: p.id, done: done, total: 1000, reading: !ended && !p.landing };
        if (ended) {
            report.how = ended === 'replaced' && p.readWhole ? 'read' : ended;
            lastPasteIn = report.how === 'in' || report.how === 'read';
        }
        notify('paste', report);
    }
    function beginLanding(p) {
        p.landing = { landed: 0, last: null };
    }
    // The next part goes in: the first where the paste was made (the whole paste decides
    // whether it splits the paragraph there), the others after it.
    function landPart(p) {
        const part = p.ready.shift();
        const last = part.nodes.lastChild;
        absorbStray();
        if (!p.landing.last) {
            endRun();
            p.step = { records: [], before: rangeMark(), after: null };
            undoHistory.undo.push(p.step);
            if (undoHistory.undo.length > HISTORY_LIMIT) undoHistory.undo.shift();
            undoHistory.redo = [];
            const at = p.at && inBody(p.at.startContainer) ? p.at : null;
            insertFragment(part.nodes, at || endOfBody(), p.blocky);
        } else if (p.landing.last.isConnected && inBody(p.landing.last)) {
            p.landing.last.parentNode.insertBefore(part.nodes, p.landing.last.nextSibling);
        } else {
            body().appendChild(part.nodes); // the user took away what the paste went in after
        }
        p.landing.last = last;
        p.landing.landed++;
        appendRecords(p.step.records, takeHistoryRecords());
        if (p.landing.landed === 1 && !inCall) notify('changed');
    }
    function endOfBody() {
        const r = document.createRange();
        r.selectNodeContents(body());
        r.collapse(false);
        return r;
    }
    // The paste is in. The caret goes after it unless the user put it elsewhere meanwhile: into
    // the block the paste ends with, so that what is typed next follows the pasted text, not the
    // paragraph after it.
    function endLanding(p) {
        pasting = null;
        reportPaste(p, 'in');
        let last = p.landing.last;
        if (!last) return; // nothing came in
        if (sameRange(currentRange(), p.caret)) {
            while (last && last.nodeType === 1 && CARET_BLOCKS.has(last.tagName) && last.lastChild) {
                if (last.lastChild.nodeType === 1 && !CARET_BLOCKS.has(last.lastChild.tagName)) break;
                last = last.lastChild;
            }
            const c = document.createRange();
            if (last && last.isConnected && last.nodeType === 1 && CARET_BLOCKS.has(last.tagName)) {
                c.selectNodeContents(last);
                c.collapse(false);
            } else if (last && last.isConnected && last.nodeType === 3 && CARET_BLOCKS.has(last.parentNode.tagName)) {
                c.setStart(last, last.data.length);
                c.collapse(true);
            } else if (p.landing.last.isConnected) {
                c.setStartAfter(p.landing.last);
                c.collapse(true);
            }
            if (c.startContainer !== document) setRange(c);
        }
        p.step.after = rangeMark();
        if (!inCall) notify('changed');
        scheduleStatus();
    }
    function sameRange(a, b) {
        try {
            return !!a && !!b && a.compareBoundaryPoints(Range.START_TO_START, b) === 0
                && a.compareBoundaryPoints(Range.END_TO_END, b) === 0;
        } catch (e) {
            return false; // one of them left the document
        }
    }
    // Blocks a caret at their end types into.
    const CARET_BLOCKS = new Set(['ADDRESS', 'BLOCKQUOTE', 'CENTER', 'DD', 'DIV', 'DL', 'DT', 'H1', 'H2', 'H3', 'H4',
        'H5', 'H6', 'LI', 'OL', 'P', 'PRE', 'UL']);
    // Each step waits for the next animation frame, or, where the engine draws no frames (a
    // view that is hidden or not exposed), for a timer: a paste never stands still.
    let pasteFrameToken = 0;
    function schedulePasteStep() {
        const token = ++pasteFrameToken;
        const run = function () {
            if (token !== pasteFrameToken) return;
            ++pasteFrameToken;
            nextPasteFrame();
        };
        requestAnimationFrame(run);
        setTimeout(run, PASTE_WITHOUT_FRAMES_MS);
    }
    function nextPasteFrame() {
        const p = pasting;
        if (!p) return;
        pasteStep(p.budget);
        if (pasting) schedulePasteStep();
    }
    // Puts in at once what a paste has still to put in.
    function finishPaste() { if (pasting) pasteStep(Infinity); }
    // Drops the paste being read; answers it, for Redo. how: why (reportPaste).
    function dropPaste(how) {
        const p = pasting;
        pasting = null;
        if (p) reportPaste(p, how);
        return p;
    }
    function startPaste(p) {
        pasting = p;
        p.readWhole = false;
        pasteStep(p.budget);
        if (pasting) schedulePasteStep();
    }
    // The page as read while parts of a paste wait to go in: the paste whole, its parts still
    // outside at the place where they go. A mark stands there while the page is read; neither
    // it nor its removal is a change of the page.
    function withPasteWhole(read) {
        const p = pasting;
        if (p && p.landing) p.readWhole = true; // what a save read holds the paste whole
        if (!p || !p.landing || !p.landing.last || !p.ready.length || !p.landing.last.isConnected
            || !inBody(p.landing.last)) {
            return read();
        }
        if (observer.takeRecords().length) changeSeen = true;
        for (const r of historyObserver.takeRecords()) undoHistory.delivered.push(r);
        const split = splitObserver.takeRecords();
        if (splitting && split.length) {
            splitting = false;
            keepIdsOfSplitUnique(split);
        }
        const mark = document.createComment('gv-paste-' + p.id + '-' + Math.random().toString(36).slice(2));
        p.landing.last.parentNode.insertBefore(mark, p.landing.last.nextSibling);
        let text;
        try {
            text = read();
        } finally {
            mark.remove();
            observer.takeRecords();
            historyObserver.takeRecords();
            splitObserver.takeRecords();
        }
        const token = '<!--' + mark.data + '-->';
        const at = text.lastIndexOf(token);
        if (at < 0) return text;
        return text.slice(0, at) + p.ready.map(part => part.html).join('') + text.slice(at + token.length);
    }
    function insertTransfer(parts) {
        finishPaste(); // one paste after the other
        let at = currentRange();
        at = at ? at.cloneRange() : endOfBody();
        endRun();
        // A small paste (a few parts, listed) goes in at once, however long its sanitizing takes
        // on a busy machine: what is typed or read right after it finds it in the page.
        const small = Array.isArray(parts);
        startPaste({ id: ++pastes, source: small ? listedParts(parts) : parts, ready: [], blocky: false, at: at,
            caret: at.cloneRange(), budget: small ? Infinity : PASTE_FRAME_MS, landing: null, step: null });
    }
    function onPaste(e) {
        const what = transferred(e.clipboardData);
        if (what === null) return;
        e.preventDefault();
        insertTransfer(what);
        scheduleStatus();
    }

    function buildTable(p) {
        const rows = Math.max(1, p.rows | 0), cols = Math.max(1, p.cols | 0);
        const esc = s => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;');
        let html = '<table' + (p.tableAttrs ? ' ' + p.tableAttrs : '') + '>';
        if (p.caption) html += '<caption>' + esc(p.caption) + '</caption>';
        html += '<tbody>';
        for (let r = 0; r < rows; r++) {
            html += '<tr>';
            for (let c = 0; c < cols; c++) html += '<td' + (p.cellAttrs ? ' ' + p.cellAttrs : '') + '></td>';
            html += '</tr>';
        }
        return html + '</tbody></table>';
    }

    // ---------------------------------------------------------------------
    // Statuses: one snapshot of every command's status and the query values,
    // cached by the C++ side so that menus read them at once.
    function statusOf(cmd, r, ctx) {
        if (!r) {
            switch (cmd) {
            case C.SELECTALL: case C.FINDTEXT: case C.GETBLOCKFMTNAMES: return body() ? ENABLED : DISABLED;
            case C.UNDO: case C.REDO: return historyStatus(cmd);
            case C.PROPERTIES: return NOTSUPPORTED;
            default: return DISABLED;
            }
        }
        const ctrl = ctx.ctrl;
        switch (cmd) {
        case C.BOLD: return ctrl ? DISABLED : triState(r, isBold, 'bold');
        case C.ITALIC: return ctrl ? DISABLED : triState(r, isItalic, 'italic');
        case C.UNDERLINE: return ctrl ? DISABLED : triState(r, isUnderlined, 'underline');
        case C.ORDERLIST: case C.UNORDERLIST: {
            if (ctrl) return DISABLED;
            const li = closest(r.startContainer, 'li');
            const list = li ? li.parentElement.tagName : '';
            return (cmd === C.ORDERLIST ? list === 'OL' : (list === 'UL' || list === 'DIR' || list === 'MENU')) ? LATCHED : ENABLED;
        }
        case C.OUTDENT:
            return !ctrl && closest(r.startContainer, 'li,blockquote') ? ENABLED : DISABLED;
        case C.INDENT: return ctrl ? DISABLED : ENABLED;
        case C.JUSTIFYLEFT: case C.JUSTIFYCENTER: case C.JUSTIFYRIGHT: {
            const name = cmd === C.JUSTIFYLEFT ? 'justifyLeft' : cmd === C.JUSTIFYCENTER ? 'justifyCenter' : 'justifyRight';
            return engineState(name) ? LATCHED : ENABLED;
        }
        case C.SETFORECOLOR: case C.SETBACKCOLOR: case C.SETFONTNAME: case C.SETFONTSIZE:
        case C.SETBLOCKFMT: case C.FONT: case C.REMOVEFORMAT:
            return ctrl ? DISABLED : ENABLED;
        case C.GETFONTNAME: return ctrl ? DISABLED : ctx.fontName.status;
        case C.GETFONTSIZE: return ctrl ? DISABLED : ctx.fontSize.status;
        case C.GETBLOCKFMT: return ctrl ? DISABLED : ENABLED;
        case C.GETFORECOLOR: case C.GETBACKCOLOR: case C.GETBLOCKFMTNAMES: return ENABLED;
        case C.UNDO: case C.REDO: return historyStatus(cmd);
        case C.CUT: case C.DELETE: return r.collapsed ? DISABLED : ENABLED;
        case C.COPY: return r.collapsed ? DISABLED : ENABLED;
        case C.PASTE: return ENABLED;
        case C.SELECTALL: case C.FINDTEXT: return ENABLED;
        case C.HYPERLINK: return ENABLED;
        case C.UNLINK: return closest(ctrl || r.startContainer, 'a[href]') ? ENABLED : DISABLED;
        case C.IMAGE: return !ctrl || ctrl.tagName === 'IMG' ? ENABLED : DISABLED;
        case C.INSERTTABLE: return ENABLED;
        case C.INSERTROW: case C.INSERTCOL: case C.INSERTCELL:
        case C.DELETEROWS: case C.DELETECOLS: case C.DELETECELLS:
            return ctx.cells.length ? ENABLED : DISABLED;
        case C.MERGECELLS: return table.mergeRect(ctx.cells) ? ENABLED : DISABLED;
        case C.SPLITCELL: return ctx.cells.length === 1 && table.canSplit(ctx.cells[0]) ? ENABLED : DISABLED;
        case C.MAKE_ABSOLUTE:
            if (!ctx.target) return DISABLED;
            return isAbsolute(ctx.target) ? LATCHED : ENABLED;
        case C.LOCK_ELEMENT:
            if (!ctx.target || !isAbsolute(ctx.target)) return DISABLED;
            return state.locked.has(ctx.target) ? LATCHED : ENABLED;
        case C.BRING_TO_FRONT: case C.SEND_TO_BACK: case C.BRING_FORWARD: case C.SEND_BACKWARD:
        case C.BRING_ABOVE_TEXT: case C.SEND_BELOW_TEXT:
            return ctx.target && isAbsolute(ctx.target) ? ENABLED : DISABLED;
        case C.PROPERTIES: return NOTSUPPORTED;
        }
        return NOTSUPPORTED;
    }
    // An Undo or Redo of the engine's own goes through the history here.
    function onBeforeInput(e) {
        if (e.inputType === 'historyUndo' || e.inputType === 'historyRedo') {
            e.preventDefault();
            userUndoRedo(e.inputType === 'historyRedo');
            return;
        }
        if (e.defaultPrevented) return;
        if (undoHistory.depth === 0) openStep(e.inputType);
        if (e.inputType === 'insertParagraph') {
            splitObserver.takeRecords();
            splitting = true;
        }
        // The user's edit runs without the display sheets; its input event (or, when
        // none comes, the next key, mouse or selection event) brings them back. Typing
        // at a caret moves nothing and keeps them, which spares a large page the
        // restyling on every key.
        const r = currentRange();
        const typing = (e.inputType === 'insertText' || e.inputType === 'insertCompositionText') && r && r.collapsed;
        if (!typing) holdDisplaySheets();
    }

    function snapshot() {
        const r = body() ? currentRange() : null;
        const ctx = { ctrl: r ? controlElement(r) : null, cells: [], target: null,
            fontName: { status: DISABLED, value: '' }, fontSize: { status: DISABLED, value: 0 } };
        let values = {};
        if (r) {
            ctx.cells = ctx.ctrl ? [] : cellsOfRange(r);
            if (ctx.ctrl) {
                const cell = closest(ctx.ctrl, 'td,th');
                if (cell) ctx.cells = [cell];
            }
            ctx.target = positionTarget(r);
            ctx.fontName = uniformValue(r, fontName);
            ctx.fontSize = uniformValue(r, legacySize);
            let fore = '', back = '';
            if (!caretPending) try {
                fore = colourOf(document.queryCommandValue('foreColor'));
                back = colourOf(document.queryCommandValue('backColor'));
            } catch (e) { /* no colours */ }
            values = {
                [C.GETFONTNAME]: ctx.fontName.value || '',
                [C.GETFONTSIZE]: ctx.fontSize.value || 0,
                [C.GETBLOCKFMT]: blockFormatAt(r),
                [C.GETFORECOLOR]: fore,
                [C.GETBACKCOLOR]: back,
            };
        }
        const statuses = {};
        for (const key in C) statuses[C[key]] = statusOf(C[key], r, ctx);
        return {
            statuses: statuses,
            values: values,
            selectionType: r ? (ctx.ctrl ? 'Control' : (r.collapsed ? 'None' : 'Text')) : 'None',
        };
    }

    // ---------------------------------------------------------------------
    // Commands.
    function formatBlock(name) {
        const entry = BLOCK_FORMATS.find(b => b[0] === name);
        if (!entry) return false;
        const tag = entry[1];
        if (tag === 'ol') return listCommand('insertOrderedList');
        if (tag === 'ul' || tag === 'dir' || tag === 'menu') return listCommand('insertUnorderedList');
        return engineCommand('formatBlock', '<' + tag + '>');
    }
    function colourArg(v) {
        v = String(v == null ? '' : v).trim();
        if (/^[0-9a-fA-F]{6}$/.test(v)) return '#' + v;
        return v;
    }

    // Alignment as the align attribute of the block, the way pages have always
    // written it, instead of the engine's text-align style.
    function justify(name) {
        touchedElements();
        const ok = engineCommand(name);
        for (const el of touchedElements()) {
            const align = el.style.textAlign;
            if (!align || !/^(left|center|right|justify)$/.test(align)) continue;
            el.style.removeProperty('text-align');
            if (el.getAttribute('style') !== null && el.style.length === 0) el.removeAttribute('style');
            el.setAttribute('align', align);
        }
        return ok;
    }
    // A list cannot stand inside a paragraph (read in again, the paragraph would be
    // closed before it): the engine puts it there, we move it out. A heading may hold
    // a list, and stays whole with its id and text (the page heading).
    function listCommand(name) {
        touchedElements();
        const ok = engineCommand(name);
        for (const el of touchedElements()) {
            if ((el.tagName === 'OL' || el.tagName === 'UL') && el.parentElement) moveBlockOutOf(el, 'p');
        }
        return ok;
    }
    function moveBlockOutOf(block, selector) {
        const container = block.parentElement.closest(selector);
        if (!container || !inBody(container) || container === block) return;
        const r = currentRange();
        const before = document.createRange();
        before.setStartBefore(container.firstChild);
        before.setEndBefore(block);
        const after = document.createRange();
        after.setStartAfter(block);
        after.setEndAfter(container.lastChild);
        const tail = after.extractContents();
        container.parentNode.insertBefore(block, container.nextSibling);
        if (tail.textContent.trim() !== '' || tail.querySelector && tail.querySelector('img,table,input')) {
            const rest = container.cloneNode(false);
            rest.removeAttribute('id');
            rest.appendChild(tail);
            block.parentNode.insertBefore(rest, block.nextSibling);
        }
        if (container.textContent.trim() === '' && !container.querySelector('img,table,input') && !container.id) {
            container.remove();
        }
        if (r) setRange(r);
    }

    // Runs a command; answers { ok, value }.
    function runCommand(cmd, arg) {
        const r = currentRange();
        const snap = snapshot();
        const status = snap.statuses[cmd];
        if (status === undefined || status < ENABLED) return { ok: false };
        const cells = r ? cellsOfRange(r) : [];
        const ctrl = controlElement(r);
        const exec = (name, value) => engineCommand(name, value);
        switch (cmd) {
        case C.BOLD: return { ok: exec('bold') };
        case C.ITALIC: return { ok: exec('italic') };
        case C.UNDERLINE: return { ok: exec('underline') };
        case C.ORDERLIST: return { ok: listCommand('insertOrderedList') };
        case C.UNORDERLIST: return { ok: listCommand('insertUnorderedList') };
        case C.OUTDENT: return { ok: exec('outdent') };
        case C.INDENT: return { ok: exec('indent') };
        case C.JUSTIFYLEFT: return { ok: justify('justifyLeft') };
        case C.JUSTIFYCENTER: return { ok: justify('justifyCenter') };
        case C.JUSTIFYRIGHT: return { ok: justify('justifyRight') };
        case C.SETFORECOLOR: return { ok: exec('foreColor', colourArg(arg)) };
        case C.SETBACKCOLOR: return { ok: exec('hiliteColor', colourArg(arg)) };
        case C.SETFONTNAME: return { ok: exec('fontName', String(arg)) };
        case C.SETFONTSIZE: {
            const n = parseInt(arg, 10);
            if (isNaN(n) || n < 1 || n > 7) return { ok: false };
            return { ok: exec('fontSize', String(n)) };
        }
        case C.SETBLOCKFMT: return { ok: formatBlock(String(arg)) };
        case C.REMOVEFORMAT: return { ok: exec('removeFormat') };
        case C.GETFONTNAME: case C.GETFONTSIZE: case C.GETBLOCKFMT: case C.GETFORECOLOR: case C.GETBACKCOLOR:
            return { ok: true, value: snap.values[cmd] };
        case C.GETBLOCKFMTNAMES: return { ok: true, value: BLOCK_FORMATS.map(b => b[0]) };
        case C.UNDO: return { ok: undoStep() };
        case C.REDO: return { ok: redoStep() };
        case C.CUT: {
            cutLeftSelection = false;
            const ok = exec('cut');
            if (cutLeftSelection) exec('delete');
            cutLeftSelection = false;
            return { ok: ok };
        }
        case C.COPY: return { ok: exec('copy') };
        case C.PASTE: return { ok: exec('paste') };
        case C.DELETE:
            if (ctrl) { ctrl.remove(); return { ok: true }; }
            return { ok: exec('delete') };
        case C.SELECTALL: {
            const all = document.createRange();
            all.selectNodeContents(body());
            setRange(all);
            return { ok: true };
        }
        case C.FINDTEXT: {
            const text = String(arg == null ? '' : arg);
            if (text === '') return { ok: false };
            let found = window.find(text, false, false, false, false, false, false);
            if (!found) {
                // From the top once more.
                placeCaretIn(body());
                found = window.find(text, false, false, false, false, false, false);
            }
            return { ok: true, value: found };
        }
        case C.HYPERLINK: {
            const url = String(arg == null ? '' : arg);
            if (url === '') return { ok: exec('unlink') };
            if (ctrl) {
                const a = document.createElement('a');
                a.setAttribute('href', url);
                ctrl.parentNode.insertBefore(a, ctrl);
                a.appendChild(ctrl);
                selectNode(ctrl);
                return { ok: true };
            }
            if (r.collapsed) {
                const existing = closest(r.startContainer, 'a[href]');
                if (existing) { existing.setAttribute('href', url); return { ok: true }; }
            }
            return { ok: exec('createLink', url) };
        }
        case C.UNLINK: {
            const a = closest(ctrl || r.startContainer, 'a[href]');
            if (r.collapsed && a) {
                const all = document.createRange();
                all.selectNodeContents(a);
                setRange(all);
            }
            return { ok: exec('unlink') };
        }
        case C.IMAGE: {
            const src = String(arg == null ? '' : arg);
            if (src === '') return { ok: false };
            if (ctrl && ctrl.tagName === 'IMG') { ctrl.setAttribute('src', src); return { ok: true }; }
            const img = document.createElement('img');
            img.setAttribute('src', src);
            insertHtml(img.outerHTML);
            return { ok: true };
        }
        case C.INSERTTABLE: {
            if (!arg || typeof arg !== 'object') return { ok: false };
            insertHtml(buildTable(arg));
            return { ok: true };
        }
        case C.INSERTROW: table.insertRow(cells[0]); return { ok: true };
        case C.INSERTCOL: table.insertCol(cells[0]); return { ok: true };
        case C.INSERTCELL: table.insertCell(cells[0]); return { ok: true };
        case C.DELETEROWS: table.deleteRows(cells); return { ok: true };
        case C.DELETECOLS: table.deleteCols(cells); return { ok: true };
        case C.DELETECELLS: table.deleteCells(cells); return { ok: true };
        case C.MERGECELLS: return { ok: table.merge(cells) };
        case C.SPLITCELL: table.split(cells[0]); return { ok: true };
        case C.MAKE_ABSOLUTE: {
            const t = positionTarget(r);
            makeAbsolute(t);
            if (t.isConnected && isAbsolute(t)) selectNode(t);
            return { ok: true };
        }
        case C.LOCK_ELEMENT: {
            const t = positionTarget(r);
            if (state.locked.has(t)) state.locked.delete(t); else state.locked.add(t);
            return { ok: true };
        }
        case C.BRING_TO_FRONT: case C.SEND_TO_BACK: case C.BRING_FORWARD: case C.SEND_BACKWARD:
        case C.BRING_ABOVE_TEXT: case C.SEND_BELOW_TEXT:
            zOrder(positionTarget(r), cmd);
            return { ok: true };
        }
        return { ok: false };
    }

    // ---------------------------------------------------------------------
    // Document in and out.
    function serialiseDocument() {
        let out = '';
        for (const n of document.childNodes) {
            if (n.nodeType === 10) {
                out += '<!DOCTYPE ' + n.name + (n.publicId ? ' PUBLIC "' + n.publicId + '"' : '')
                    + (n.systemId ? (n.publicId ? '' : ' SYSTEM') + ' "' + n.systemId + '"' : '') + '>\n';
            } else if (n.nodeType === 8) {
                out += '<!--' + n.data + '-->\n';
            } else if (n.nodeType === 1) {
                out += n.outerHTML;
            }
        }
        return out;
    }
    // The editing settings belong to the frame and outlive every document put in.
    function startEditing() {
        if (document.designMode !== 'on') document.designMode = 'on';
        try {
            // Fonts, colours and sizes as font elements; new paragraphs as p.
            document.execCommand('styleWithCSS', false, false);
            document.execCommand('defaultParagraphSeparator', false, 'p');
        } catch (e) { /* older engines */ }
    }
    function afterNewContent() {
        // Handles of elements that are gone are of no more use.
        for (const [h, ref] of byHandle) if (!ref.deref() || !ref.deref().isConnected) byHandle.delete(h);
        state.userSheets = [];
        coloursSheet.replaceSync('');
        applySheets();
        if (document.designMode !== 'on') document.designMode = 'on';
        startObserving();
        showLater();
    }
    // A whole document begins (after blanks and comments) with its doctype or its
    // html, head or body tag. Anything else is the content of a body, as a page's
    // HTML is: parsed as a document it would lose what stands before its first
    // visible element (a comment, a style or script block, a base or title) to the
    // head or to the document, and that would be gone from the page when it is read
    // back. So such content goes into the body as it is.
    function isWholeDocument(html) {
        const rest = html.replace(/^(?:\s|<!--[\s\S]*?-->)*/, '');
        return /^<(?:!doctype|html|head|body)[\s>\/]/i.test(rest);
    }
    function replaceDocument(html) {
        const parser = new DOMParser();
        let parsed;
        if (isWholeDocument(html)) {
            parsed = parser.parseFromString(html, 'text/html');
        } else {
            parsed = parser.parseFromString('<html><head></head><body></body></html>', 'text/html');
            parsed.body.innerHTML = html;
        }
        const imported = Array.from(parsed.childNodes, n => document.importNode(n, true));
        while (document.firstChild) document.removeChild(document.firstChild);
        for (const n of imported) document.appendChild(n);
        if (!document.body) document.documentElement.appendChild(document.createElement('body'));
        afterNewContent();
    }

    // ---------------------------------------------------------------------
    // The calls of the C++ side. Each answers a plain value; calls that may change
    // the document also answer whether they did and the fresh statuses.
    function withStatus(result) {
        result.changed = changedSinceLastLook();
        result.snapshot = snapshot();
        return result;
    }
    // A change by a program call: answers whether the document changed; the fresh
    // statuses follow as an event.
    function mutate(fn) {
        changedSinceLastLook();
        inStep(fn);
        const changed = changedSinceLastLook();
        scheduleStatus();
        return { changed: changed };
    }

    GV.api = {
        init: function (settings) {
            Object.assign(state, settings || {});
            startEditing();
            afterNewContent();
            return withStatus({});
        },
        setDocument: function (html) {
            // A paste still being read belongs to the document it was made in.
            dropPaste('replaced');
            replaceDocument(html);
            return withStatus({});
        },
        getDocument: () => withPasteWhole(serialiseDocument),
        setBody: function (html) {
            dropPaste('replaced');
            body().innerHTML = html;
            observer.takeRecords();
            showLater();
            observer.takeRecords();
            clearHistory();
            return withStatus({});
        },
        getBody: () => withPasteWhole(() => (body() ? body().innerHTML : '')),
        // How far the paste being read is (thousandths); -1 when none is, -2 when none is and
        // the last one did not go in.
        pasteBeingRead: () => (pasting && !pasting.landing ? Math.min(999, Math.floor(1000 * pasting.source.progress()))
            : pasting || lastPasteIn ? -1 : -2),
        // The paste is stopped: one being read is dropped, one going in is taken back as Undo
        // takes it (the page stays as it was before it); answers whether there was one.
        stopPaste: function () {
            const p = pasting;
            if (p && p.landing && p.step && p.step === undoHistory.undo[undoHistory.undo.length - 1]) {
                const rest = dropPaste('stopped');
                if (moveStep(undoHistory.undo, undoHistory.redo)) undoHistory.redo[undoHistory.redo.length - 1].rest = rest;
            } else if (p) {
                dropPaste('stopped');
            }
            scheduleStatus();
            return !!p;
        },
        exec: function (cmd, arg) {
            changedSinceLastLook();
            inCall = true;
            // Undo and Redo move steps, queries change nothing; every other command is
            // one step (or part of the step the program opened).
            const own = cmd !== C.UNDO && cmd !== C.REDO && !QUERIES.has(cmd);
            if (!QUERIES.has(cmd)) endRun();
            try {
                return withStatus(own ? inStep(() => runCommand(cmd, arg)) : runCommand(cmd, arg));
            } finally {
                inCall = false;
            }
        },
        // Everything the program changes from beginStep to the matching endStep is
        // one step of the undo history.
        beginStep: function () { beginStep(); return true; },
        endStep: function () { endStep(); return withStatus({}); },
        snapshot: () => snapshot(),
        inputMarks: () => inputMarks,
        pasteHtml: function (html) {
            changedSinceLastLook();
            inStep(() => insertHtml(html));
            return withStatus({ ok: true });
        },
        selectionText: function () {
            const r = currentRange();
            return r ? r.toString() : '';
        },
        // The frame and its document take the keyboard focus, keeping the caret where it is
        // (at the start when there is none), so that typing goes into the document at once.
        focus: function () {
            const r = currentRange();
            window.focus();
            const b = body();
            if (b) b.focus();
            if (r) setRange(r);
            else if (b) placeCaretIn(b);
            return true;
        },
        collapse: function (toStart) {
            endRun();
            const r = currentRange();
            if (r) { r.collapse(!!toStart); setRange(r); }
            return withStatus({});
        },
        // The pictures of this computer a paste may bring besides the editor's own copies: the
        // project's picture folders (each ending in "/") and what the program's other editors
        // copied.
        setPastePictures: function (p) {
            pastePictures.folders = new Set(p.folders || []);
            pastePictures.copied = new Set(p.copied || []);
            return true;
        },
        // Which of these picture addresses the page shows by now (its file read, or gone from
        // the page): the program's sign of work after a drop lasts until then.
        picturesShown: function (addresses) {
            const shown = [];
            for (const address of addresses) {
                const pictures = Array.from(document.images).filter(img => img.getAttribute('src') === address);
                if (!pictures.length || pictures.some(img => img.complete)) shown.push(address);
            }
            return shown;
        },
        // The caret goes where a drop at this point of the view puts what it brings.
        caretAtPoint: function (x, y) {
            endRun();
            const r = document.caretRangeFromPoint(x, y);
            if (r && inBody(r.startContainer)) setRange(r);
            return withStatus({});
        },
        selectElement: function (h) {
            endRun();
            const el = element(h);
            if (el && inBody(el)) selectNode(el);
            return withStatus({});
        },
        selectContents: function (from, to) {
            endRun();
            const a = element(from), b = element(to || from);
            if (a && b && inBody(a) && inBody(b)) {
                const r = document.createRange();
                r.setStart(a, 0);
                r.setEnd(b, b.childNodes.length);
                setRange(r);
            }
            return withStatus({});
        },
        placeCaret: function (h, atEnd) {
            endRun();
            const el = element(h);
            if (el && inBody(el)) {
                const r = document.createRange();
                r.selectNodeContents(el);
                r.collapse(!atEnd);
                setRange(r);
            }
            return withStatus({});
        },
        selectedElement: function () { return handle(controlElement(currentRange())); },
        caretElement: function () { return handle(caretElement()); },
        body: () => handle(body()),
        byId: id => handle(document.getElementById(id)),
        byName: name => handles(document.getElementsByName(name)),
        tags: function (h, tag) {
            const root = h ? element(h) : document;
            if (!root) return [];
            return handles(root.getElementsByTagName(tag));
        },
        tagName: function (h) { const el = element(h); return el ? el.tagName.toLowerCase() : ''; },
        parent: function (h) {
            const el = element(h);
            return el && el.parentElement ? handle(el.parentElement) : 0;
        },
        children: function (h) { const el = element(h); return el ? handles(el.children) : []; },
        getAttr: function (h, name) {
            const el = element(h);
            return el && el.hasAttribute(name) ? el.getAttribute(name) : null;
        },
        setAttr: (h, name, value) => mutate(function () {
            const el = element(h);
            if (el) el.setAttribute(name, value);
        }),
        removeAttr: (h, name) => mutate(function () {
            const el = element(h);
            if (el) el.removeAttribute(name);
        }),
        getText: function (h, which) {
            const el = element(h);
            if (!el) return '';
            return which === 0 ? el.outerHTML : which === 1 ? el.innerHTML : el.innerText;
        },
        setText: (h, which, text) => mutate(function () {
            const el = element(h);
            if (el && el !== document.documentElement) {
                if (which === 0) el.outerHTML = text;
                else if (which === 1) el.innerHTML = text;
                else el.innerText = text;
            }
        }),
        getStyle: function (h, prop) {
            const el = element(h);
            if (!el) return '';
            return prop.indexOf('-') >= 0 ? el.style.getPropertyValue(prop) : (el.style[prop] || '');
        },
        setStyle: (h, prop, value) => mutate(function () {
            const el = element(h);
            if (el) {
                if (prop.indexOf('-') >= 0) el.style.setProperty(prop, value); else el.style[prop] = value;
                if (el.getAttribute('style') === '') el.removeAttribute('style');
            }
        }),
        display: function (settings) {
            Object.assign(state, settings);
            applySheets();
            return true;
        },
        setColours: function (bg, fg) {
            let css = '';
            if (bg) css += 'html, body { background-color: ' + bg + '; }';
            if (fg) css += 'body { color: ' + fg + '; }';
            coloursSheet.replaceSync(css);
            return true;
        },
        setSheet: function (rules) {
            const sheet = new CSSStyleSheet();
            for (const rule of rules) {
                try { sheet.insertRule(rule[0] + ' { ' + rule[1] + ' }', sheet.cssRules.length); } catch (e) { /* bad rule */ }
            }
            state.userSheets = [sheet];
            applySheets();
            return true;
        },
    };

    // Whatever the program asks of the document after a new content finds it complete; the
    // queries of values at the selection (the font boxes ask them at once) answer from the
    // statuses and need not wait for the whole page.
    const SELECTION_QUERIES = new Set([C.GETFONTNAME, C.GETFONTSIZE, C.GETBLOCKFMT, C.GETFORECOLOR, C.GETBACKCOLOR,
        C.GETBLOCKFMTNAMES]);
    for (const name of Object.keys(GV.api)) {
        if (name === 'setDocument' || name === 'snapshot' || name === 'inputMarks' || name === 'setPastePictures'
            || name === 'picturesShown') continue;
        const call = GV.api[name];
        GV.api[name] = function () {
            if (!(name === 'exec' && SELECTION_QUERIES.has(arguments[0]))) completeContent();
            return call.apply(null, arguments);
        };
    }

    // ---------------------------------------------------------------------
    // Events of the document.

    // The program's input mark (F24): keys come on a way of their own, which the program's
    // calls may overtake. The program sends the mark behind the user's input and asks for it;
    // once it is counted here, every key before it is in the document. The mark itself does
    // nothing.
    let inputMarks = 0;
    function isInputMark(e) { return e.key === 'F24' && !e.ctrlKey && !e.altKey && !e.shiftKey && !e.metaKey; }
    document.addEventListener('keydown', function (e) {
        if (!isInputMark(e)) return;
        e.preventDefault();
        e.stopImmediatePropagation();
        ++inputMarks;
    }, true);
    document.addEventListener('keyup', function (e) {
        if (!isInputMark(e)) return;
        e.preventDefault();
        e.stopImmediatePropagation();
    }, true);
    document.addEventListener('selectionchange', function () {
        releaseDisplaySheets();
        scheduleStatus();
    });
    document.addEventListener('keydown', completeContent, true);
    document.addEventListener('mousedown', completeContent, true);
    document.addEventListener('beforeinput', onBeforeInput, true);
    document.addEventListener('input', function (e) {
        releaseDisplaySheets();
        if (splitting) {
            keepIdsOfSplitUnique(splitObserver.takeRecords());
            splitting = false;
        }
        if (undoHistory.depth === 0) commitStep();
        if (!inCall) notify('changed');
        scheduleStatus();
    }, true);
    // A key that moves the caret ends the run of typing that one Undo takes back.
    const KEYS_OF_TYPING = new Set(['Backspace', 'Delete', 'Shift', 'Control', 'Alt', 'AltGraph', 'Meta',
        'CapsLock', 'Dead', 'Process', 'Unidentified']);
    document.addEventListener('keydown', function (e) {
        if (historyKey(e)) return;
        if (e.key && e.key.length > 1 && !KEYS_OF_TYPING.has(e.key)) endRun();
    }, true);
    // Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo, through the history here. The engine
    // would not even ask: it offers its Undo only while its own history has steps.
    function historyKey(e) {
        if (!e.ctrlKey || e.altKey || e.metaKey) return false;
        let key = e.key && e.key.length === 1 ? e.key.toLowerCase() : '';
        if (!key && /^Key[A-Z]$/.test(e.code || '')) key = e.code.slice(3).toLowerCase();
        const redo = key === 'y' || (key === 'z' && e.shiftKey);
        if (key !== 'z' && !redo) return false;
        e.preventDefault();
        userUndoRedo(redo);
        return true;
    }
    function userUndoRedo(redo) {
        if (undoHistory.depth === 0 && (redo ? redoStep() : undoStep())) {
            notify('changed');
            scheduleStatus();
        }
    }
    document.addEventListener('copy', onCopy, true);
    document.addEventListener('cut', onCut, true);
    document.addEventListener('paste', onPaste, true);
    document.addEventListener('keyup', function () {
        releaseDisplaySheets();
        scheduleStatus();
    }, true);
    document.addEventListener('mouseup', function () {
        releaseDisplaySheets();
        scheduleStatus();
    }, true);
    document.addEventListener('mousedown', onMouseDown, true);
    document.addEventListener('mousemove', onMouseMove, true);
    document.addEventListener('mouseup', onMouseUp, true);
    // Dragging a picture out of its place would move it around the document.
    let draggingHere = false;
    document.addEventListener('dragstart', function (e) {
        if (e.target && e.target.nodeType === 1 && CONTROL_TAGS.has(e.target.tagName)) e.preventDefault();
        else draggingHere = true;
    }, true);
    document.addEventListener('dragend', function () { draggingHere = false; }, true);
    // What another program drops goes in as a paste would: HTML through the sanitizer, a long
    // text in paragraphs. A drag inside the page is the engine's (a move).
    document.addEventListener('drop', function (e) {
        if (draggingHere) return;
        const what = transferred(e.dataTransfer);
        if (what === null) return;
        e.preventDefault();
        const r = document.caretRangeFromPoint(e.clientX, e.clientY);
        if (r && inBody(r.startContainer)) setRange(r);
        insertTransfer(what);
        scheduleStatus();
    }, true);

    function connect() {
        new QWebChannel(qt.webChannelTransport, function (channel) {
            host = channel.objects.host;
            notify('ready');
        });
    }
    connect();
})();
