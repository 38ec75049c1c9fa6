#pragma once

// Makes the transport strip known to screen readers: the strip is a group whose children are
// its buttons, each a push button with the name the owner gave it and a press action.
// Installed once, by the first strip created.
void InstallMbButtonsAccessibility();
