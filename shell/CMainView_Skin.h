// The screen container as the view sees it.
#pragma once

#include "shell/qvxSkin.h"
