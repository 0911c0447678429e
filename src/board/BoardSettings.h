#pragma once

#include <string>

// The values this build of the application chose for itself: where the store page is, where feedback goes,
// how the connectivity probe is reached. Tests and scripted runs may change them.
struct BoardSettings
{
    // The application's identifier in the store, invented as the support address is. The store page and
    // the review page are made with it; the tests and the scripted checks read it from here.
    int storeIdentifier = 123456789;
    std::string storeHost = "itunes.apple.com";
    std::string storePage =
        "http://" + storeHost + "/app/velmo/id" + std::to_string(storeIdentifier) + "?mt=8";
    std::string supportAddress = "support@velmo.invalid";
    // The rating prompt's connectivity probe: a small public page.
    std::string probePage = "http://www.apple.com/library/test/success.html";
    double probeTimeout = 20;
    // The "http" tile's read gives up after this many seconds.
    double httpTileTimeout = 20;

    static BoardSettings& shared();
};
