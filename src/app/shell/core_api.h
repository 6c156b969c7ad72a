#pragma once
// The core's headers as the windows use them, in one place.

#include "grading/workbench.h"
#include "imaging/image_loader.h"
#include "recognition/card_reading.h"
#include "template/card_template.h"
