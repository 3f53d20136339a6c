target_sources(vellica PRIVATE ${CMAKE_CURRENT_LIST_DIR}/font.cpp)
