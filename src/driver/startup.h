// The modules' start-up steps, in their fixed order, before the driver runs.
#pragma once

void RunStartupSteps();
