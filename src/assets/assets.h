// Everything the scenes read: the pictures, masks and scratch images, and the
// tracks that move the 2D scenes. Written once by LoadAssets (the scratch
// images by their scenes, every frame); nothing is read from a file after it.
#pragma once
#include <cstdint>

#include "engine3d/spline.h"
#include "gfx/image.h"

extern Image16 UpStrip;                   // "all\up.dvk", 640 x 20
extern Image16 DownStrip;                 // "all\down.dvk", 640 x 20
extern std::uint16_t* WhiteFrame;         // 640 x 360, every pixel FFFFh
extern Image16 LogoPicture;               // "qorb\qorb.dvk", 640 x 360
extern Mask8 CreditsMask;                 // "credz\mask.pcx", 640 x 360 levels
extern std::uint16_t* CreditsBackground;  // "credz\back.dvk", 640 x 360
extern Mask8 PortraitSource1;             // "credz\drav.pcx", 230 x 127 levels
extern Mask8 PortraitSource2;             // "credz\sarvon.pcx"
extern Mask8 PortraitSource3;             // "credz\pelmar.pcx"
extern Image16 PortraitImage1;            // scratch, 230 x 126 shown of 230 x 127
extern Image16 PortraitImage2;
extern Image16 PortraitImage3;
extern Image16 CreditsEmblem;           // "credz\lumo.dvk", 340 x 340
extern Image16 OmPicture;               // "om\om.dvk", 640 x 360
extern Mask8 ShroomMask;                // "shrooms\mask.pcx", 640 x 360 levels
extern std::uint16_t* TitleBackground;  // "title\back2.dvk", 640 x 360
extern Mask8 TitleLogoSource;           // "title\vyr.pcx", 512 x 126 levels
extern Image16 TitleLogoImage;          // scratch, 512 x 125 shown of 512 x 126
extern std::uint16_t* ClosingPicture;   // "all\om2.dvk", 640 x 360

// x, y: size in percent; z: white-wash amount.
extern SplineTrack LogoTrack;
extern SplineTrack OmTrack;
// x, y: the portrait's centre in the band; z unused.
extern SplineTrack PortraitTrack1;
extern SplineTrack PortraitTrack2;
extern SplineTrack PortraitTrack3;

// The member sizes in bytes, as the data must deliver them.
constexpr std::uint32_t BandPixels = 640 * 360;
constexpr std::uint32_t BandBytes = BandPixels * 2;
constexpr std::uint32_t StripPixels = 640 * 20;
constexpr std::uint32_t PortraitLevels = 230 * 127;
constexpr std::uint32_t PortraitShownPixels = 230 * 126;
constexpr std::uint32_t EmblemPixels = 340 * 340;
constexpr std::uint32_t TitleLogoLevels = 512 * 126;

// Every picture, mask and track the scenes read, and the models; called while
// the data archive is open.
void LoadAssets();
// Gives back every block LoadAssets made, so that it can run again (the
// player's reload of the data).
void FreeAssets();
