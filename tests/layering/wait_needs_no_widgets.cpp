// Waiting holds and replays events; it needs no widget to do so.
#include <QWidget>
