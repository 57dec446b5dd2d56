#pragma once

// What the app's session operations ask of the application delegate: to put up the main screen
// or the login screen, whichever the session now calls for. The app's delegate implements it.
class MainOrLoginDelegate {
public:
    virtual ~MainOrLoginDelegate() = default;
    virtual void showMainOrLogin() = 0;
};
