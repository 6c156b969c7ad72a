#include "grading/workbench.h"

#include "grading/results_set.h"
