// The source of veltrane_test_headers, the target that precompiles GoogleTest and GoogleMock once
// for every test executable of a build. Nothing runs it; the headers come in through the target's
// precompiled header.
