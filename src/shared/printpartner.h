#pragma once

// The web address of the photo print partner: the caption of the main window's label beside the
// customer-ID box, opened in the browser when the label is clicked. The order page that
// data/picturetransfer.js opens for the exported print-order links lies at this address.
inline constexpr char kPrintPartnerAddress[] = "https://www.prinzora.example/";
