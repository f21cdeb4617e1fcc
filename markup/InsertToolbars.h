#pragma once
// The insertion commands on the "PHP Toolbar" and the "HTML toolbar": plain buttons, and buttons
// whose arrow drops down the related commands (PHP tags, control structures, headings, character
// entities, the conversions of markup into PHP).

class TOrvishMain;

// Adds the insertion buttons and fills the drop-down menus the main form keeps for them.
void FillInsertToolbars(TOrvishMain &Main);
