#pragma once

namespace platform {
class Storyboard;
}

// Scenes of the storyboard "Main" that only the storyboard itself names.
inline constexpr const char* kLaunchSceneIdentifier = "LaunchVC";
inline constexpr const char* kTermsSceneIdentifier = "TermsVC";
// The vehicle chooser, the destination of "ChooseSegue".
inline constexpr const char* kChooseSceneIdentifier = "ChooseVC";

// The scene groups, each in its own source; the storyboard defines them all.
void defineVehicleListScenes(platform::Storyboard& storyboard);
void defineVehicleScenes(platform::Storyboard& storyboard);
void defineVehicleTabScenes(platform::Storyboard& storyboard);

// The app's storyboard "Main": every scene, its view tree, connections and segues.
void defineMainStoryboard(platform::Storyboard& storyboard);
// Registers it under its name; the app does this once before the platform starts.
void registerMainStoryboard();
