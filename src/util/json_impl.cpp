// Boost.JSON compiled into this one translation unit (header-only mode).
#include <boost/json/src.hpp>
