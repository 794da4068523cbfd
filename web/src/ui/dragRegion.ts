/** The attribute by which the desktop shell lets an element move the window. */
export const DRAG_REGION = { "data-quorvella-drag-region": "" } as const;
