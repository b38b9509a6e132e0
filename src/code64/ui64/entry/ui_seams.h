// The UI DLL's steps of context creation and destruction: its per-context
// record and the language code of every context it makes.
#pragma once

void UiInstallSeams();
