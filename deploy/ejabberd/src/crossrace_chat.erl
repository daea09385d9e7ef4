%% Started after ejabberd: joins the cluster when asked, tells every peer
%% this node's cluster port, makes the invitation channel, and prints the
%% line that says the chat server takes clients.
-module(crossrace_chat).
-export([start/0, watch/0]).

start() ->
    case init:get_argument(crossrace_join) of
        {ok, [[Peer]]} -> join(list_to_atom(Peer));
        _ -> ok
    end,
    spawn(fun watch/0),
    {ok, [[Domain]]} = init:get_argument(crossrace_domain),
    Host = list_to_binary(Domain),
    %% Kept in the database, and so in the cluster: made once. Nobody can
    %% change its settings (mod_crossrace), so they are those it was made with.
    case catch mod_muc_admin:create_room(<<"invitationchannel">>, <<"rooms.", Host/binary>>, Host) of
        ok -> ok;
        {error, "Room already exists"} -> ok;
        Other -> io:format(standard_error, "cannot make the channel: ~p~n", [Other]), halt(1)
    end,
    {ok, [[Ip]]} = init:get_argument(crossrace_ip),
    {ok, [[Port]]} = init:get_argument(crossrace_port),
    io:format("crossrace-chat listening on xmpp://~s:~s~n", [Ip, Port]).

join(Peer) ->
    case lists:member(Peer, mnesia:system_info(db_nodes)) of
        true -> ok;  % joined on an earlier start
        false ->
            pong = net_adm:ping(Peer),
            case ejabberd_admin:join_cluster(atom_to_binary(Peer)) of
                ok -> ok;
                {ok, _} -> ok;
                {error, Why} -> io:format(standard_error, "cannot join ~s: ~p~n", [Peer, Why]), halt(1)
            end
    end.

%% Peers learn this node's port as it connects, so either side can reconnect.
watch() ->
    ok = net_kernel:monitor_nodes(true),
    [tell(N) || N <- nodes()],
    loop().

loop() ->
    receive
        {nodeup, Node} -> tell(Node), loop();
        _ -> loop()
    end.

tell(Node) ->
    rpc:cast(Node, crossrace_epmd, learn, [node(), crossrace_epmd:own_port()]).
