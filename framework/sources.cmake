list(APPEND QVX_CLIENT_SOURCES
  framework/qvBase64Coder.cpp
  framework/qvDraw.cpp
  framework/qvInterface.cpp
  framework/qvLayout.cpp
  framework/qvMutex.cpp
  framework/qvRegion.cpp
  framework/qvRegionPolygon.cpp
  framework/qvScreenMetrics.cpp
  framework/qvUtils.cpp
  framework/qvVersionInfo.cpp
)
