// Resource ids of dialogs-add, included by resource.h.
#pragma once
