// Resource ids of torrents-detail, included by resource.h.
#pragma once
