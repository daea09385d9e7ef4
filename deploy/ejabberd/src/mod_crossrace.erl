%% What a player may send, so that a flood costs its sender alone and the
%% invitation channel stays the server's: nobody owns it, nobody sees who is
%% in it, and nothing sent to it or through it reaches anybody. Players only
%% join it (under their own player id as nickname) and leave it.
-module(mod_crossrace).
-behaviour(gen_mod).
-export([start/2, stop/1, reload/3, depends/2, mod_options/1, mod_opt_type/1, mod_doc/0,
         user_send_packet/1, c2s_auth_result/3]).

-define(MUC, <<"http://jabber.org/protocol/muc">>).
-define(DISCO_INFO, <<"http://jabber.org/protocol/disco#info">>).
-define(ROSTER, <<"jabber:iq:roster">>).

start(Host, _Opts) ->
    catch ets:new(crossrace_budgets, [named_table, public, set]),
    ejabberd_hooks:add(user_send_packet, Host, ?MODULE, user_send_packet, 10),
    ejabberd_hooks:add(c2s_auth_result, Host, ?MODULE, c2s_auth_result, 10),
    ok.

stop(Host) ->
    ejabberd_hooks:delete(user_send_packet, Host, ?MODULE, user_send_packet, 10),
    ejabberd_hooks:delete(c2s_auth_result, Host, ?MODULE, c2s_auth_result, 10),
    ok.

reload(_Host, _New, _Old) -> ok.
depends(_Host, _Opts) -> [].
mod_doc() -> #{}.

mod_options(_Host) ->
    [{channel, <<"invitationchannel">>}, {sessions, 4}, {joins, server},
     {stanza_burst, 100}, {stanza_rate, 20},
     {subscription_burst, 30}, {subscription_period, 2}].

mod_opt_type(channel) -> econf:binary();
mod_opt_type(joins) -> econf:enum([server, room]);
mod_opt_type(_) -> econf:pos_int().

%% A player's connections are counted at sign-in: past the limit the new one
%% is turned away, where ejabberd's own limit would close the oldest.
c2s_auth_result(#{lserver := Server} = State, true, User) ->
    Max = opt(Server, sessions),
    case length(ejabberd_sm:get_user_resources(User, Server)) >= Max of
        false -> State;
        true ->
            Text = iolist_to_binary(io_lib:format("at most ~b connections per player", [Max])),
            {stop, xmpp_stream_in:send(State, xmpp:serr_resource_constraint(Text, <<"en">>))}
    end;
c2s_auth_result(State, _Result, _User) -> State.

user_send_packet({Packet, State}) ->
    #{lserver := Server, user := User} = State,
    case spend_stanza(State) of
        {ok, State1} -> check(Packet, User, Server, State1);
        cut ->
            Error = xmpp:serr_policy_violation(<<"too many stanzas">>, <<"en">>),
            {stop, {drop, xmpp_stream_in:send(State, Error)}}
    end;
user_send_packet(Acc) -> Acc.

check(Packet, User, Server, State) ->
    Channel = {opt(Server, channel), <<"rooms.", Server/binary>>},
    To = xmpp:get_to(Packet),
    {ToUser, ToServer, Nick} = jid:tolower(To),
    Rooms = element(2, Channel),
    case {ToUser, ToServer} of
        Channel -> channel(Packet, jid:nodeprep(User), Nick, State);
        {Room, Rooms} when Room /= <<>> ->
            refuse(Packet, xmpp:err_not_allowed(<<"the invitation channel is the only room">>, <<"en">>), State);
        _ -> limits(Packet, User, Server, State)
    end.

%% Requests to the channel: joining under one's own id, leaving, and asking
%% what it is; everything else is refused and goes nowhere.
channel(Packet, User, Nick, State) ->
    Kind = element(1, Packet),
    Type = xmpp:get_type(Packet),
    if
        Kind == presence, Nick /= <<>>, Type == unavailable -> join(Packet, <<"none">>, State);
        Kind == presence, Nick /= <<>>, Type == available, Nick == User -> join(Packet, <<"visitor">>, State);
        Kind == presence, Nick /= <<>>, Type == available ->
            refuse(Packet, xmpp:err_not_acceptable(<<"join with your player id as nickname">>, <<"en">>), State);
        Kind == iq, Nick == <<>>, Type == get ->
            case [xmpp:get_ns(El) || El <- xmpp:get_els(Packet)] of
                [?DISCO_INFO] -> {Packet, State};
                _ -> refuse(Packet, settings_error(), State)
            end;
        Kind == message -> refuse(Packet, xmpp:err_not_allowed(<<"the channel carries nothing between players">>, <<"en">>), State);
        true -> refuse(Packet, settings_error(), State)
    end.

%% Nobody in the channel sees or hears anybody, so the server may answer a
%% join itself: one room process taking every join of every player in turn
%% is what held 10,000 sign-ins to twice the time of those without it.
join(Packet, Role, #{lserver := Server} = State) ->
    case opt(Server, joins) of
        room -> {Packet, State};
        server ->
            Type = case Role of <<"none">> -> <<" type='unavailable'">>; _ -> <<>> end,
            Xml = <<"<presence xmlns='jabber:client'", Type/binary, "><x xmlns='http://jabber.org/protocol/muc#user'>"
                    "<item affiliation='none' role='", Role/binary, "'/><status code='110'/></x></presence>">>,
            Self = xmpp:decode(fxml_stream:parse_element(Xml)),
            ejabberd_router:route(xmpp:set_from_to(Self, xmpp:get_to(Packet), xmpp:get_from(Packet))),
            {stop, {drop, State}}
    end.

settings_error() -> xmpp:err_not_allowed(<<"the channel's settings are the server's">>, <<"en">>).

refuse(Packet, Error, State) ->
    case xmpp:get_type(Packet) of
        T when T == error; T == result -> ok;
        _ -> ejabberd_router:route(xmpp:make_error(Packet, Error))
    end,
    {stop, {drop, State}}.

%% Subscription requests and roster changes write rosters: a budget per
%% player, past which each is refused and not stored.
limits(Packet, User, Server, State) ->
    case is_request(Packet) of
        false -> {Packet, State};
        true ->
            Burst = opt(Server, subscription_burst),
            Period = opt(Server, subscription_period),
            case spend({request, User, Server}, Burst, 1 / Period) of
                true -> {Packet, State};
                false ->
                    refuse(Packet, xmpp:err_policy_violation(<<"too many subscription requests; wait">>, <<"en">>), State)
            end
    end.

is_request(Packet) ->
    case element(1, Packet) of
        presence -> lists:member(xmpp:get_type(Packet), [subscribe, subscribed, unsubscribe, unsubscribed]);
        iq -> xmpp:get_type(Packet) == set andalso [xmpp:get_ns(El) || El <- xmpp:get_els(Packet)] == [?ROSTER];
        _ -> false
    end.

%% Stanzas per connection: a burst, then a rate; past it the stream is closed.
spend_stanza(#{lserver := Server} = State) ->
    Burst = opt(Server, stanza_burst),
    Rate = opt(Server, stanza_rate),
    Now = erlang:monotonic_time(millisecond),
    {Tokens, Then} = maps:get(crossrace_stanzas, State, {Burst, Now}),
    Left = min(Burst, Tokens + (Now - Then) * Rate / 1000) - 1,
    if Left >= 0 -> {ok, State#{crossrace_stanzas => {Left, Now}}};
       true -> cut
    end.

%% A token bucket in the node's table: Burst at once, Rate a second after.
spend(Key, Burst, Rate) ->
    Now = erlang:monotonic_time(millisecond),
    {Tokens, Then} = case ets:lookup(crossrace_budgets, Key) of
                         [{_, T, W}] -> {T, W};
                         [] -> {Burst, Now}
                     end,
    Left = min(Burst, Tokens + (Now - Then) * Rate / 1000) - 1,
    case Left >= 0 of
        true -> ets:insert(crossrace_budgets, {Key, Left, Now}), true;
        false -> ets:insert(crossrace_budgets, {Key, Tokens + (Now - Then) * Rate / 1000, Now}), false
    end.

opt(Host, Name) -> gen_mod:get_module_opt(Host, ?MODULE, Name).
