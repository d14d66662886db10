// Resource ids of shell, included by resource.h.
#pragma once
