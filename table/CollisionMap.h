// Collision-map queries and contact responses. The table has no geometric model: walls
// are the blocked pixels of the surface lookup. These queries answer what the body physics
// asks of that pixel grid: may the current body pass a cell, where along a move does it
// first touch a wall, what is the wall's normal there, where is the nearest free spot, and
// how is a velocity turned or limited at a contact.
//
// Angles: a means the direction (cos a, -sin a) in table coordinates (y grows downward),
// so 0 points right and pi/2 up on the screen, normalised to 0..2 pi. Normals point from
// the wall into free space.
#pragma once

#include "core/Types.h"
#include "table/BodyState.h"

// The eight neighbours of a cell, clockwise from the top left.
inline constexpr i32 NeighbourDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
inline constexpr i32 NeighbourDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

// The cell of a position in table pixels: truncated toward zero; a position that is not
// a number or lies beyond the integer range gives a cell outside the map.
i32 TableCell(f32 v);

// Cell tests; the layer is handed on to the surface lookup.
i32 IsCellTypePassable(i32 layer, i32 kind, i32 x, i32 y);
i32 IsMapCellFree(i32 layer, i32 x, i32 y);
i32 IsMapCellFreeOrMarked(i32 layer, i32 x, i32 y);  // also cells that stop a capsule and shots-only cells
i32 IsMapCellMarked(i32 layer, i32 x, i32 y);        // cells that stop a capsule
i32 IsNearBlockedCell(i32 layer, i32 x, i32 y);      // the cell or a neighbour is blocked
i32 IsNearBlockedCellAlt(i32 layer, i32 x, i32 y);   // the same test, for the body step
// IsMapCellFree at a position in table pixels.
i32 IsPointFree(i32 layer, f32 x, f32 y);

// One step along the boundary of the blocked region; 1 when a step was found. Along a
// floor with free space above, forward moves right and backward moves left.
i32 StepContourForward(i32 layer, i32* x, i32* y);
i32 StepContourBackward(i32 layer, i32* x, i32* y);

// The outward normal of the wall next to or under (x, y), spread at random by the kind's
// RANDOMMULT times RANDOMANGLE (one draw of the game generator on every call). 1 when the
// contour walk succeeded; the angle is written in both cases.
i32 EstimateSurfaceAngle(i32 layer, i32 kind, i32 x, i32 y, f32* angle);

// The last free point (x1, y1) and the first blocked point (x2, y2) of the move from
// (fromX, fromY) to (x1, y1). From a blocked start, (x1, y1) goes back to the first free
// point behind it and (x2, y2) stays on the target.
void FindContactPoint(i32 layer, f32 fromX, f32 fromY, f32* x1, f32* y1, f32* x2, f32* y2);
// Moves a body whose cell is blocked onto a free cell that is not the start's cell.
void PushOutOfWall(const BodyState* start, BodyState* moved);
// The first free spot straight below (up to 10 pixels) or else above; 0 when none.
i32 FindFreeVerticalSpot(i32 layer, f32 x, f32 y, f32* outX, f32* outY);
// A free spot along the angle or against it, in tenths of a pixel up to 10 pixels; 1 when
// the body's next position is free already or a spot was found.
i32 PushAlongAngle(BodyState* body, f32 angle);
// Keeps a carried body on the edge of the flipper below its previous position (fromX,
// fromY); 0 when there is no flipper edge to keep it on.
i32 KeepOnFlipperSurface(f32* x, f32* y, f32 fromX, f32 fromY);
// Toward which side (-1 left, +1 right, 0 none) a body resting on a floor can roll off an
// edge within 16 pixels. Low on the table the answer is kept per ball.
i32 FindRollDirection(i32 layer, i32 x, i32 y);
// Forgets the kept answers.
void ResetRollDirectionCache();
// A move at angle a onto a surface with normal n: the quarter turn from n nearer to a when
// a heads into the surface, else a unchanged.
f32 ChooseSlideAngle(f32 a, f32 normal);
// Turns the move from the start onto a free point at the same distance, 3 to 30 degrees
// aside, and sends the body along the surface there at its speed. 0 when no point is free.
i32 ReflectAroundContact(const BodyState* start, BodyState* moved, f32 fallbackNormal);
// Keeps a body from gaining energy (speed and height) over its start; 1 when it had not.
i32 ClampBodyEnergy(const BodyState* start, BodyState* moved);
// Slows a velocity by 1 % at least once, and on until it is below the energy (at most 50).
void DampVelocityToEnergy(f32* vx, f32* vy, f32 energy);

// Queries of the map that nothing in the game reaches.
i32 HasFreeNeighbourCell(i32 layer, i32 x, i32 y);  // the cell or a neighbour free
i32 HasNeighbourOfKind(i32 layer, i32 x, i32 y);    // a neighbour is a bumper
// Among the 8 cells 3 pixels away, at least one open and at least one launch start.
i32 IsBesideKindAtDistance3(i32 layer, i32 x, i32 y);
// The roll test upside down (edges above the body), without the kept answers.
i32 FindRollDirectionUncached(i32 layer, i32 x, i32 y);
// Its search range is empty: it never finds a spot and returns 0.
i32 ProbeFreeAround(i32 layer, i32 x, i32 y);
// The first blocked point of a segment of length 2 or more, in steps of one pixel; 0 when
// the segment is shorter or free throughout.
i32 MarchToBlockedPoint(i32 layer, f32 x0, f32 y0, f32 x1, f32 y1, f32* outX, f32* outY);
// The free direction nearest to the angle, within 179 whole degrees either side, at the
// distance from (x, y); 0 when none.
i32 FindFreeAngle(i32 layer, f32 x, f32 y, f32 angle, f32 distance, f32* outAngle);
