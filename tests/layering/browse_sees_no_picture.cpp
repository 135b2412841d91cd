// Listing a folder and decoding a picture are independent of each other.
#include "picture/JpegPicture.h"
