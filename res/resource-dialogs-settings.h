// Resource ids of dialogs-settings, included by resource.h.
#pragma once
