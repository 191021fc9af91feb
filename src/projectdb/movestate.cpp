/*
 * Storage for the move hand-over globals; MoveModus starts at 1, which means behind.
 */
#include "movestate.h"

QString DropZielKey;
QString DropZielText;
QString DragQuelleId;
QString MoveQuelleId;
QString MoveQuelleText;
QString MoveZielId;
QString MoveZielText;
int MoveModus = 1;
bool MoveErfolgt = false;
QString MoveGeschobenId;
