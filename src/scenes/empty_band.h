// A frame with nothing in the band, for scenes whose pictures are not made yet.
#pragma once

void PresentEmptyBand();
