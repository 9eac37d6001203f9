#pragma once
// The "Select/Create Sunlight", "Select/Create Skylight" and "Select/Create Sun Anchor" tools:
// make the level's light of one kind the host's selection, creating it when there is none.

#include "host/HostEditor.h"
#include "host/HostRecords.h"

// The record of a light made by the tools: a white light of intensity 1 and range 0 at the
// origin, on layer 0, carrying only the kind flag.
HostLightRecord MakeSpecialLightRecord(unsigned kindFlag);

// Selects, in the host's light mode, the first light whose flags contain kindFlag (ELight_Sun,
// ELight_Sky or ELight_Anchor), adding one at the origin first when the level has none. Lights
// whose record cannot be read are passed over.
void SelectOrCreateLight(IHostEditor& host, unsigned kindFlag);
