// The screen container's one instance. Built after the settings object (it reads
// Views.dwCurrSelect, then still its default) and before the fonts-and-colours
// object; the program's ordered globals may take this definition over.
#include "shell/qvxSkin.h"

qvxSkin g_Skin;
