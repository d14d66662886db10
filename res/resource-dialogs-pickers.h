// Resource ids of dialogs-pickers, included by resource.h.
#pragma once
