// Installs the model readers and the rule evaluator into the settings
// core's seams (process attach).
#pragma once

void MdlInstallSeams();
