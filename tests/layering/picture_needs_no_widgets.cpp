// Decoding and drawing pictures needs Qt's images, not its widgets.
#include <QWidget>
