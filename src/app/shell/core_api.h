#pragma once
// The core's headers as the windows use them. Some core types have members
// named "slots", which Qt's keyword macro of that name would rewrite; they are
// included here with the macro suspended, so any window may include this header
// after its Qt headers. Windows include core headers through this one.

#pragma push_macro("slots")
#undef slots
#include "grading/workbench.h"
#include "imaging/image_loader.h"
#include "recognition/card_reading.h"
#include "template/card_template.h"
#pragma pop_macro("slots")
