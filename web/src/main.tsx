import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../styles/index.css";
import { AppRoot } from "./app/AppRoot";
import { applyPlatformClass } from "./app/platform";

applyPlatformClass(document.documentElement, navigator.userAgent);

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  );
}
