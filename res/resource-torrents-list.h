// Resource ids of torrents-list, included by resource.h.
#pragma once
