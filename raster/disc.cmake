# The anti-aliased disc rasteriser and its per-mode routine families.
target_sources(vellica PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/disc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/disc_routines.cpp)
