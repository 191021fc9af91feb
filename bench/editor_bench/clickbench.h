#pragma once

// Times clicks on pages in the main window's page tree until the page's text is shown; the
// large page is a table of `rows` rows. Returns the program's exit code.
int clickBench(int rows);
