#pragma once

// Installs the Qt dialogs as the program's Prompter. Called once by main().
void installQtPrompter();
