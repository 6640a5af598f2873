// The single translation unit that compiles the header-only QOI codec.
#define QOI_IMPLEMENTATION
#include <qoi.h>
