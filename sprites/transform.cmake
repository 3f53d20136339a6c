# The 3-D transform object and the object pool.
target_sources(vellica PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/object_pool.cpp
    ${CMAKE_CURRENT_LIST_DIR}/transform.cpp)
