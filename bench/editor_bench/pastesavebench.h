#pragma once

// A browser's clipboard of `kilobytes` of paragraphs pasted, and the page saved at once.
int pasteSaveBench(int kilobytes);
