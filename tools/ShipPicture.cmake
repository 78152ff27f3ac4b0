# tools/ShipPicture.cmake
# The generator of the demonstration's picture. Its output, Images/Ship.bmp, is committed; run
# tessary_shippicture Images/Ship.bmp from the repository root to draw it again.
add_executable(tessary_shippicture ${CMAKE_CURRENT_LIST_DIR}/ShipPicture.cpp)
