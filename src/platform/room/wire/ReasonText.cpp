#include "platform/room/wire/Codec.h"

// What a player is told for a reason, a join error or an unreadable frame.
namespace engine::room::wire {

const char* ReasonText(Reason reason) {
    switch (reason) {
        case Reason::None: return "Disconnected.";
        case Reason::BadToken: return "Your sign-in was not accepted. Please sign in again.";
        case Reason::TokenCheckUnavailable: return "Your sign-in could not be checked right now. Please try again later.";
        case Reason::TicketExpired: return "Your sign-in ticket ran out. Please try again.";
        case Reason::ProtocolMismatch: return "This version of the game cannot play online with this server. Please update.";
        case Reason::HelloMissing: return "The connection was not completed in time.";
        case Reason::Malformed: return "The game sent messages the server could not read.";
        case Reason::TooLarge: return "The game sent a message that was too large.";
        case Reason::Flood: return "The game sent too many messages.";
        case Reason::SignedInElsewhere: return "You signed in on another device.";
        case Reason::Busy: return "The server is busy. Please try again in a moment.";
        case Reason::ShuttingDown: return "The server is shutting down.";
        case Reason::WrongState: return "That is not possible right now.";
        case Reason::LimitExceeded: return "That is more than the server allows.";
        case Reason::NotYourTurn: return "It is not your turn.";
        case Reason::NotYourSeat: return "That is not your seat.";
        case Reason::IllegalMove: return "That move is not allowed.";
        case Reason::RefereeOnly: return "Only the server decides that.";
        case Reason::WatcherOnly: return "You are watching this match: only its players play.";
        case Reason::TooManyWatchers: return "This match already has as many watchers as it can take.";
        case Reason::RoomElsewhere: return "The room is on another server.";
        case Reason::Draining: return "This server is closing; another one takes you.";
        case Reason::RematchDeclined: return "A player does not want a rematch.";
        case Reason::RematchLeft: return "A player left: no rematch.";
    }
    return "Disconnected.";
}

const char* JoinErrorText(JoinError error) {
    switch (error) {
        case JoinError::NoMatchFound: return "No open room matches.";
        case JoinError::RoomFull: return "The room is full.";
        case JoinError::RoomClosed: return "The room is closed.";
        case JoinError::NoSuchRoom: return "There is no room with that code.";
        case JoinError::NameTaken: return "A room with that code already exists.";
        case JoinError::TooManyRooms: return "Too many rooms were created; please wait a moment.";
        case JoinError::BadOptions: return "The room's settings are not valid.";
        case JoinError::AlreadyInRoom: return "You are already in a room.";
    }
    return "The room could not be joined.";
}

const char* DecodeErrorText(DecodeError error) {
    switch (error) {
        case DecodeError::None: return "none";
        case DecodeError::TooLarge: return "frame too large";
        case DecodeError::NotMessagePack: return "not one MessagePack value within the limits";
        case DecodeError::NotAMessage: return "not a message of this sender";
        case DecodeError::BadField: return "a field missing, extra, of the wrong kind or out of range";
    }
    return "unknown";
}

}  // namespace engine::room::wire
