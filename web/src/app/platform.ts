/** On a Mac the window buttons lie over the content, so the theme keeps room for them. */
export function applyPlatformClass(root: HTMLElement, userAgent: string): void {
  if (userAgent.includes("Mac")) root.classList.add("platform-mac");
}
