// Resource ids of screens, included by resource.h.
#pragma once
