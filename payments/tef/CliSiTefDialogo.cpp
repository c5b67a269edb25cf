// The CliSiTef back end: configuration, the interactive dialogue, the safety
// copy and the end of an operation.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cstring>

#include "foundation/core/PontoFalha.h"
#include "foundation/core/RelogioPrograma.h"
#include "payments/tef/CliSiTef.h"
#include "payments/tef/internal/TextoTEF.h"

namespace Kestro::PDV::TEF {

using Interno::AjustarLargura;
using Interno::AteZero;
using Interno::De8Bits;
using Interno::Para8Bits;
using Interno::SemBrancosFinais;
using Interno::ValorComMilhar;

namespace {

// Turns both line-break marks this back end accepts, "@" and "/n", into real newlines. Messages,
// menu titles and QR code data pass through here, while menu options and field questions go to
// their events as received.
QString ComQuebras(QString texto) {
    texto.replace(u'@', u'\n');
    texto.replace(QStringLiteral("/n"), QStringLiteral("\n"));
    return texto;
}

// Lines of at most `largura`, broken at the last blank that fits (or cut).
QStringList Quebrar(const QString& paragrafo, int largura) {
    // Each round shortens the rest by at least one character, which ends the loop as long as
    // `largura` is 1 or more. An empty paragraph still gives one empty line, so blank lines
    // survive.
    QStringList linhas;
    QString resto = paragrafo;
    while (resto.size() > largura) {
        // Looking at one character more than the width lets a line of exactly `largura` characters
        // stay whole when a blank follows it. With width 16, "INSIRA OU PASSE O CARTAO" has its
        // last blank within 17 characters at index 15 and breaks into "INSIRA OU PASSE" and "O
        // CARTAO".
        qsizetype corte = resto.left(largura + 1).lastIndexOf(u' ');
        // Zero counts as not found too: breaking at a leading blank would add an empty line, so
        // the text is cut at the full width instead.
        if (corte <= 0) {
            linhas << resto.left(largura);
            resto = resto.mid(largura);
        } else {
            linhas << resto.left(corte);
            resto = resto.mid(corte + 1);
        }
    }
    linhas << resto;
    return linhas;
}

// Either test is enough: command 41 hides whatever field it asks for, and the listed fields are
// hidden under any capture command. Command 30 with field 513, for example, is hidden. The result
// keeps the answer out of the stored response and has it masked in the call log.
bool CapturaOculta(int comando, int campo) {
    // A password, the supervisor's password, a typed card number, expiry or security code.
    return comando == 41 || campo == 500 || (campo >= 512 && campo <= 514);
}

// Accepts the marks with and without the colon: DoPerguntarMenu and DoPerguntarCampo produce ":-1"
// and ":-2", while a prepared or typed answer may be the bare number. The end of the dialogue loop
// tests the same four texts, so the two places must change together.
bool EhCancelamentoOuVolta(const QString& resposta) {
    const QString t = resposta.trimmed();
    return t == u"-1" || t == u":-1" || t == u"-2" || t == u":-2";
}

} // namespace

// Lays the text out as two rows of 16 columns in one string without a separator: the second row
// simply starts at the 17th character, which is why the first is brought to full width. "|" and
// newline force a new row, and rows after the second are dropped.
QString FormatarMensagemPinPad(const QString& mensagem) {
    QString texto = mensagem;
    texto.replace(u'|', u'\n');
    QStringList linhas;
    for (const QString& paragrafo : texto.split(u'\n'))
        linhas << Quebrar(paragrafo, 16);
    QString r;
    for (qsizetype i = 0; i < linhas.size() && i < 2; ++i)
        r += AjustarLargura(linhas[i], 16);
    // Trailing blanks go last, after the rows have been filled. An empty or blank message
    // therefore ends as "", which Inicializar takes as no idle message to set.
    while (r.endsWith(u' '))
        r.chop(1);
    return r;
}

QString NormalizarValorDigitado(const QString& texto) {
    QString t = texto.trimmed();
    // "1.234,50": the last separator is the decimal one.
    const qsizetype virgula = t.lastIndexOf(u','), ponto = t.lastIndexOf(u'.');
    // In "1.234,50" the comma at index 5 beats the point at index 1. The integer part loses its
    // separators and becomes "1234", and the text handed to the parser is "1234.50". At most four
    // decimals are kept.
    const qsizetype decimal = std::max(virgula, ponto);
    if (decimal >= 0) {
        QString inteira = t.left(decimal);
        inteira.remove(u',');
        inteira.remove(u'.');
        t = inteira + u'.' + t.mid(decimal + 1).left(4);
    }
    // A text that does not parse becomes a default Currency instead of raising an error in the
    // middle of the dialogue.
    return ValorComMilhar(Currency::FromString(t).value_or(Currency()));
}

TKacTEFAPIClassCliSiTef::TKacTEFAPIClassCliSiTef(TKacTEFAPI* componente) : TKacTEFAPIClass(componente) {
    // Ultima() casts without checking and relies on this factory: the component's responses must
    // be created as TKacTEFRespCliSiTef.
    fpTEFRespClass = [] { return std::make_unique<TKacTEFRespCliSiTef>(); };
    // The binding's log lines go to the component's log. Marking them as handled tells the binding
    // that the line has been dealt with.
    fTEFCliSiTefAPI.OnGravarLog = [this](const QString& linha, bool& tratado) {
        Componente().GravarLog(linha);
        tratado = true;
    };
}

TKacTEFRespCliSiTef& TKacTEFAPIClassCliSiTef::Ultima() const {
    return static_cast<TKacTEFRespCliSiTef&>(Componente().UltimaRespostaTEF());
}

// One fixed path in the working folder, so there is room for a single safety copy at a time.
// GravarBackupTransacao moves an older one aside before it writes here.
QString TKacTEFAPIClassCliSiTef::ArquivoBackupTransacao() const {
    return Componente().DiretorioTrabalho() + NomeArquivoResposta(IndiceBackupTransacao);
}

// --- Initialisation ------------------------------------------------------------------------

void TKacTEFAPIClassCliSiTef::Inicializar() {
    // A repeated call does nothing. The base class method runs last, so an exception from loading,
    // checking or configuring leaves before it is reached.
    if (fpInicializado) return;
    TKacTEFAPI& c = ComponenteAPI();
    fTEFCliSiTefAPI.SetPathDLL(fpPathDll);
    fTEFCliSiTefAPI.LoadDLLFunctions();

    const TKacTEFAPIDadosTerminal& terminal = c.DadosTerminal;
    QString loja = terminal.CodEmpresa.trimmed();
    // The branch code stands in when the company code is blank.
    if (loja.isEmpty()) loja = terminal.CodFilial.trimmed();
    QString numeroTerminal = terminal.CodTerminal.trimmed();
    QString servidor = terminal.EnderecoServidor.trimmed();
    const QString comunicacao = terminal.ParamComunicacao.trimmed();
    const TKacTEFAPIAmbiente ambiente = terminal.Ambiente;
    bool producao = ambiente == TKacTEFAPIAmbiente::ambProducao;

    // A terminal set to homologation must not run against production:
    // its requests would record "HOMOLOGACAO" for real transactions.
    const QString gateway = EnderecoTLSProducao.trimmed();
    // Both addresses must be filled in, otherwise an empty server would equal an empty gateway and
    // count as production.
    const bool enderecoProducao =
        !gateway.isEmpty() && !servidor.isEmpty() && servidor.compare(gateway, Qt::CaseInsensitive) == 0;
    // Refuses only a terminal set explicitly to homologation. With an environment value that is
    // neither homologation nor production, the two checks below switch to production and log the
    // reason.
    if (!producao && (enderecoProducao || !comunicacao.isEmpty()) && ambiente == TKacTEFAPIAmbiente::ambHomologacao)
        c.DoException(QStringLiteral("Ambiente SiTef em homologacao com endereco de producao"));
    if (!producao && enderecoProducao) {
        c.GravarLog(QStringLiteral("\"EnderecoIP\" informado é de Producao, mudando ambiente"));
        producao = true;
    }
    if (!producao && !comunicacao.isEmpty()) {
        c.GravarLog(QStringLiteral("\"ParamComunicacao\" Informado, mudando para ambiente de producao"));
        producao = true;
    }

    if (producao) {
        c.GravarLog(QStringLiteral("Validando Loja e Terminal para ambiente de producao"));
        // In production a blank server falls back to the gateway, and it is an error only when
        // both are blank. Store and terminal codes have no fallback here, unlike in the other
        // branch, which fills in test values.
        if (servidor.isEmpty()) servidor = gateway;
        if (loja.isEmpty()) c.DoException(QStringLiteral("Código de Loja não informado"));
        if (numeroTerminal.isEmpty()) c.DoException(QStringLiteral("Código de Terminal não informado"));
        if (servidor.isEmpty())
            c.DoException(QStringLiteral("Servidor SiTef de producao nao informado: configure SITEF_IP do terminal"));
    } else {
        if (servidor.isEmpty()) {
            servidor = EnderecoLoopback;
            c.GravarLog(QStringLiteral("Ajustando IP para: ") + servidor);
        }
        if (loja.isEmpty()) {
            loja = QStringLiteral("00000000");
            c.GravarLog(QStringLiteral("Ajustando CodLoja para: 00000000"));
        }
        if (numeroTerminal.isEmpty()) {
            numeroTerminal = QStringLiteral("SE000001");
            c.GravarLog(QStringLiteral("Ajustando NumeroTerminal para: SE000001"));
        }
    }

    // Adds a parameter only when its name is not there yet, so a value already placed in
    // fParamAdicConfig wins over the defaults below.
    const auto padrao = [this](const QString& nome, const QString& valor) {
        if (fParamAdicConfig.IndexOfName(nome) < 0) fParamAdicConfig.Add(nome + u'=' + valor);
    };
    QString porta = terminal.PortaPinPad.trimmed();
    // The port is reduced to its digits when they form a number above zero: "COM3" becomes "3".
    // "/dev/ttyUSB0" gives 0 and is kept as written, and a blank port becomes "AUTO_USB".
    QString digitos;
    for (const QChar ch : porta)
        if (ch.isDigit()) digitos.append(ch);
    bool ok = false;
    const int numeroPorta = digitos.toInt(&ok);
    if (ok && numeroPorta > 0)
        porta = QString::number(numeroPorta);
    else if (porta.isEmpty())
        porta = QStringLiteral("AUTO_USB");
    padrao(QStringLiteral("PortaPinPad"), porta);
    if (terminal.GravarLogTEF) padrao(QStringLiteral("HabilitaTrace"), QStringLiteral("1"));
    if (c.DadosAutomacao.SuportaViasDiferenciadas) padrao(QStringLiteral("MultiplosCupons"), QStringLiteral("1"));
    const QString nomeAplicacao = c.DadosAutomacao.NomeAplicacao(),
                  versaoAplicacao = c.DadosAutomacao.VersaoAplicacao();
    // Name and version take five characters each, so the version begins at the sixth position
    // whatever the length of the name. The fixed text serves only when both are blank.
    padrao(QStringLiteral("VersaoAutomacaoCielo"),
           nomeAplicacao.trimmed().isEmpty() && versaoAplicacao.trimmed().isEmpty()
               ? QStringLiteral("KAC 10101")
               : AjustarLargura(nomeAplicacao, 5) + AjustarLargura(versaoAplicacao, 5));

    // Builds "1=<CNPJ>;2=<CNPJ>" from the shop and the software house. It stays empty when
    // ParmsClient was configured by hand, so the parameter is not sent twice.
    QString cliente;
    if (fParamAdicConfig.IndexOfName(QStringLiteral("ParmsClient")) < 0) {
        if (!c.DadosEstabelecimento.CNPJ.isEmpty()) cliente = QStringLiteral("1=") + c.DadosEstabelecimento.CNPJ;
        if (!c.DadosAutomacao.CNPJSoftwareHouse.isEmpty())
            cliente += QStringLiteral(";2=") + c.DadosAutomacao.CNPJSoftwareHouse;
        // With only the software house's CNPJ the text would begin with ";2=", so the leading
        // separator is removed.
        if (cliente.startsWith(u';')) cliente.remove(0, 1);
    }

    TKacTEFParametros grupo;
    static const QRegularExpression formaToken(QStringLiteral("^\\d{4}-\\d{4}-\\d{4}-\\d{4}$"));
    // A communication parameter that is nothing but four groups of four digits is taken as a bare
    // registration token and gets its name here. Anything else is read as a list of "name=value"
    // entries separated by ";" or newlines, blank ones skipped.
    if (formaToken.match(comunicacao).hasMatch()) {
        grupo.Add(QStringLiteral("TokenRegistro=") + comunicacao);
    } else {
        for (const QString& linha : QString(comunicacao).replace(u';', u'\n').split(u'\n'))
            if (!linha.trimmed().isEmpty()) grupo.Add(linha);
    }
    // The communication type goes in front of the group unless the configuration names one. The
    // group is therefore not empty even without a communication parameter.
    if (grupo.IndexOfName(QStringLiteral("TipoComunicacaoExterna")) < 0)
        grupo.Insert(0, QStringLiteral("TipoComunicacaoExterna=TLSGWP"));
    const QString textoGrupo = grupo.Juntar(QStringLiteral(";"));

    // The result is a chain of bracketed groups, such as
    // "[PortaPinPad=3;...];[TipoComunicacaoExterna=TLSGWP];[ParmsClient=1=...;2=...]". The middle
    // group is sent in production only, and each separator is added only when something stands
    // before it.
    QString parametros = fParamAdicConfig.Juntar(QStringLiteral(";"));
    if (parametros.startsWith(u';')) parametros.remove(0, 1);
    if (!parametros.isEmpty()) parametros = u'[' + parametros + u']';
    if (producao && !textoGrupo.isEmpty())
        parametros += (parametros.isEmpty() ? QString() : QStringLiteral(";")) + u'[' + textoGrupo + u']';
    if (!cliente.isEmpty())
        parametros +=
            (parametros.isEmpty() ? QString() : QStringLiteral(";")) + QStringLiteral("[ParmsClient=") + cliente + u']';

    const int sts = fTEFCliSiTefAPI.ConfiguraIntSiTefInterativo(Para8Bits(servidor), Para8Bits(loja),
                                                                Para8Bits(numeroTerminal), 0, Para8Bits(parametros));
    // The translated text is empty when the configuration worked, so this line relies on
    // DoException letting an empty message pass.
    c.DoException(TKacTEFCliSiTefAPI::TraduzirErroInicializacao(sts));

    const QString ocioso = FormatarMensagemPinPad(c.DadosAutomacao.MensagemPinPad);
    if (!ocioso.isEmpty()) fTEFCliSiTefAPI.DefineMensagemPermanentePinPad(Para8Bits(ocioso));
    TKacTEFAPIClass::Inicializar();
}

void TKacTEFAPIClassCliSiTef::DesInicializar() {
    // After this the binding no longer reports itself as initialised, and IniciarRequisicao
    // refuses new operations until Inicializar has loaded the library again.
    fTEFCliSiTefAPI.UnLoadDLLFunctions();
    TKacTEFAPIClass::DesInicializar();
}

// --- One function ----------------------------------------------------------------------------

namespace {

// Raw() counts ten-thousandths, so dividing by 100 gives cents. Half a cent is rounded away from
// zero: 12.345 is 123450 raw, plus 50 is 123500, giving "1235". Negative amounts need the
// subtraction because integer division truncates towards zero.
QString CentavosSiTef(Currency valor) {
    const int64_t bruto = valor.Raw();
    return QString::number(bruto >= 0 ? (bruto + 50) / 100 : (bruto - 50) / 100);
}

} // namespace

// An administrative operation becomes confirmable once it has an NSU, because it may have produced
// a transaction. The answer can thus change during the dialogue, and GravarBackupTransacao
// interprets the response before asking.
bool TKacTEFAPIClassCliSiTef::TransacaoConfirmavel() const {
    return OperacaoConfirmavel() ||
           (fpMetodoOperacao == TKacTEFAPIMetodo::tefmtdAdministrativa && !Ultima().NSU_TEF.trimmed().isEmpty());
}

// Runs one function from start to end and returns true only for a final status of 0. The amount is
// kept in a field because the safety copy is written from inside the dialogue, where the parameter
// is out of reach.
bool TKacTEFAPIClassCliSiTef::ExecutarTransacao(int funcao, Currency valor) {
    fValorRequisicao = valor;
    IniciarRequisicao(funcao, valor);
    if (fUltimoRetornoAPI == StatusContinuar)
        ContinuarRequisicao();
    else
        fRespostasPorTipo.Clear(); // made for a dialogue that did not run
    TKacTEFRespCliSiTef& r = Ultima();
    // Puts the real function number back: a safety copy written during the dialogue left
    // IndiceBackupTransacao in this field.
    r.Conteudo.GravaInformacao(Interno::Campo, Interno::Funcao, QString::number(funcao));
    // A value set during the dialogue (fields 56 to 58 and 110, or the safety copy) takes
    // precedence, and the operation's method decides only when there is none.
    if (r.LeInformacao(Interno::Campo, Interno::Confirmar).AsString().trimmed().isEmpty()) {
        r.Conteudo.GravaInformacao(Interno::Campo, Interno::Confirmar,
                                   TransacaoConfirmavel() ? QStringLiteral("True") : QStringLiteral("False"));
    }
    if (fUltimoRetornoAPI == 0) r.Conteudo.GravaInformacao(Interno::Campo, Interno::ValorTotal, CentavosSiTef(valor));
    return fUltimoRetornoAPI == 0;
}

void TKacTEFAPIClassCliSiTef::IniciarRequisicao(int funcao, Currency valor) {
    TKacTEFAPI& c = ComponenteAPI();
    if (!fTEFCliSiTefAPI.Inicializada()) c.DoException(QStringLiteral("CliSiTEF não inicializado"));
    if (fIniciouRequisicao) c.DoException(QStringLiteral("Requisição anterior não concluida"));

    QString documento;
    QDateTime momento;
    // A payment uses the identifier and moment held by the response list. Any other operation
    // takes the program's clock, whose two-digit date and time parts plus milliseconds form a
    // 15-digit document.
    if (fpMetodoOperacao == TKacTEFAPIMetodo::tefmtdPagamento) {
        documento = c.RespostasTEF().IdentificadorTransacao();
        momento = c.RespostasTEF().DataHoraIdentificador();
    } else {
        momento = Kestro::Relogio::Agora();
        documento = momento.toString(QStringLiteral("yyMMddHHmmsszzz"));
    }
    const QString data = momento.toString(QStringLiteral("yyyyMMdd"));
    const QString hora = momento.toString(QStringLiteral("HHmmss"));

    if (c.DadosAutomacao.AutoAtendimento && fParamAdicFuncao.IndexOfName(QStringLiteral("ExibeMsgOperadorPinpad")) < 0)
        fParamAdicFuncao.Add(QStringLiteral("ExibeMsgOperadorPinpad=1"));
    QString parametros = fParamAdicFuncao.Juntar(QStringLiteral(";"));
    // The text is searched as a whole, not by name, because the option can sit inside a braced
    // group. It is added only when the application itself shows the QR code.
    if (!parametros.contains(QStringLiteral("DevolveStringQRCode")) &&
        c.ExibicaoQRCode == TKacTEFAPIExibicaoQRCode::qrapiExibirAplicacao)
        parametros +=
            (parametros.isEmpty() ? QString() : QStringLiteral(";")) + QStringLiteral("{DevolveStringQRCode=1;}");

    fDocumentosFinalizados.clear();
    // Clearing comes before the call, and the document and moment are recorded after it, so the
    // new response holds nothing of the previous operation.
    Ultima().Clear();
    fUltimoRetornoAPI = fTEFCliSiTefAPI.IniciaFuncaoSiTefInterativo(
        funcao, Para8Bits(ValorComMilhar(valor)), Para8Bits(documento), data.toLatin1(), hora.toLatin1(),
        Para8Bits(c.DadosTerminal.Operador), Para8Bits(parametros));
    Ultima().Conteudo.GravaInformacao(Interno::Campo, Interno::DocumentoVinculado, documento);
    Ultima().Conteudo.GravaDataHora(Interno::Campo, Interno::Momento, momento);
    // An administrative operation's file names its operation: the library's document is only a moment.
    Ultima().Conteudo.GravaInformacao(Interno::Campo, Interno::Identificador,
                                      c.RespostasTEF().IdentificadorTransacao());
    fIniciouRequisicao = true;
    // Extra parameters serve a single request. Both lists are emptied here so that they do not
    // leak into the next one.
    fParamAdicFuncao.Clear();
    fParamAdicFinalizacao.Clear();
}

// Calls the library until it answers something other than StatusContinuar. Each round carries out
// one command and leaves the reply in the same buffer for the next call. The final status stays in
// fUltimoRetornoAPI for ExecutarTransacao and InterpretarRespostaAPI.
void TKacTEFAPIClassCliSiTef::ContinuarRequisicao() {
    TKacTEFAPI& c = ComponenteAPI();
    // One buffer serves both directions and starts filled with zeros, so the first call carries an
    // empty answer.
    QByteArray buffer(TamanhoBufferDialogo, '\0');
    fIniciouRequisicao = true;
    int navegacao = 0;
    bool leituraQRCode = false;
    bool bufferOculto = false;
    QString tituloMenu;

    // Runs on the normal end and on an exception alike: leftover prepared answers must not reach
    // another operation, a new request must be possible, and the displays are cleared.
    const auto encerrar = [&] {
        fRespostasPorTipo.Clear();
        fIniciouRequisicao = false;
        DoExibirMensagem(QString(), TKacTEFAPITela::telaTodas, -1);
    };
    try {
        do {
            int comando = 0, campo = 0;
            int16_t minimo = 0, maximo = 0;
            fUltimoRetornoAPI = fTEFCliSiTefAPI.ContinuaFuncaoSiTefInterativo(
                comando, campo, minimo, maximo, buffer.data(), TamanhoBufferDialogo, navegacao, bufferOculto);
            // Both values describe the answer just handed over, so they are reset before this
            // round's command sets them anew.
            navegacao = 0;
            bufferOculto = false;
            QString resposta;
            const QByteArray bruto = SemBrancosFinais(AteZero(buffer.constData(), TamanhoBufferDialogo));
            const QString texto = De8Bits(bruto);

            if (fUltimoRetornoAPI != StatusContinuar) {
                c.GravarLog(
                    QStringLiteral("*** Finalizando ContinuaFuncaoSiTefInterativo: STS = %1").arg(fUltimoRetornoAPI));
            } else {
                bool preparada = false;
                // An answer prepared for this field replaces the question. The separate flag
                // matters because a prepared answer may be empty and must still suppress the
                // event.
                if (campo > 0 && fRespostasPorTipo.IndexOfName(QString::number(campo)) >= 0) {
                    resposta = fRespostasPorTipo.GetValueInfo(campo);
                    fRespostasPorTipo.SetValueInfo(campo, {});
                    preparada = true;
                }
                const int tempo = campo == 5005 ? 5000 : -1;
                switch (comando) {
                case 0: {
                    // The bytes are stored as received, without conversion. Typed answers are
                    // converted back to 8 bits before they are stored, so both kinds share one
                    // encoding.
                    if (campo > 0) Ultima().GravaInformacao(campo, bruto);
                    TKacTEFRespCliSiTef& r = Ultima();
                    // The copy is written while the dialogue is still running, because a process
                    // that dies from here on would otherwise leave no trace of the transaction.
                    // Each of these fields writes it again with what has arrived by then.
                    if (campo == 1 || campo == 133 || campo == 952) {
                        // SiTef's NSU is handed out: the library holds the transaction, no copy yet.
                        if (campo == 133) PontoFalha("tef.dialogo.nsu_recebido");
                        GravarBackupTransacao();
                    } else if (campo == 15 || campo == 25 || campo == 29) {
                        // For these fields the arrival itself is the information, so the text
                        // stored above is replaced by "True".
                        r.Conteudo.GravaInformacao(campo, 0, QStringLiteral("True"));
                    } else if (campo == 56 || campo == 57 || campo == 58) {
                        r.Conteudo.GravaInformacao(Interno::Campo, Interno::Confirmar, QStringLiteral("False"));
                    } else if (campo == 107) {
                        // From here on, command 3 also gives the application the chance to cancel
                        // while the customer reads the code.
                        leituraQRCode = true;
                    } else if (campo == 110) {
                        r.Conteudo.GravaInformacao(Interno::Campo, Interno::Confirmar, QStringLiteral("True"));
                    }
                    break;
                }
                case 1: DoExibirMensagem(texto, TKacTEFAPITela::telaOperador, tempo); break;
                case 2: DoExibirMensagem(texto, TKacTEFAPITela::telaCliente, tempo); break;
                case 3:
                    DoExibirMensagem(texto, TKacTEFAPITela::telaTodas, tempo);
                    if (leituraQRCode && !DoEsperarOperacao(TKacTEFAPIOperacaoAPI::opapiLeituraQRCode)) navegacao = -1;
                    break;
                // The title comes before its menu and is kept until command 21 uses it. Command 14
                // clears it.
                case 4: tituloMenu = ComQuebras(texto); break;
                case 11: DoExibirMensagem(QString(), TKacTEFAPITela::telaOperador, -1); break;
                case 12: DoExibirMensagem(QString(), TKacTEFAPITela::telaCliente, -1); break;
                case 13: DoExibirMensagem(QString(), TKacTEFAPITela::telaTodas, -1); break;
                case 14: tituloMenu.clear(); break;
                case 15: DoExibirMensagem(texto, TKacTEFAPITela::telaCliente, -1); break;
                case 16: DoExibirMensagem(QString(), TKacTEFAPITela::telaCliente, -1); break;
                case 20:
                    if (!preparada) {
                        // Without a menu event the answer is "1", the code of "NÃO", so nothing is
                        // confirmed unasked.
                        resposta = QStringLiteral("1");
                        if (c.QuandoPerguntarMenu)
                            resposta = DoPerguntarMenu(texto.trimmed().isEmpty() ? QStringLiteral("CONFIRMA ?")
                                                                                 : texto.trimmed(),
                                                       {QStringLiteral("0:SIM"), QStringLiteral("1:NÃO")});
                    }
                    break;
                case 21:
                    if (!preparada) resposta = DoPerguntarMenu(tituloMenu, texto.split(u';'));
                    break;
                case 22:
                    DoExibirMensagem(texto.isEmpty() ? QStringLiteral("PRESSIONE <ENTER>") : texto,
                                     TKacTEFAPITela::telaOperador, 0);
                    break;
                case 23:
                    if (!DoEsperarOperacao(TKacTEFAPIOperacaoAPI::opapiPinPad)) navegacao = -1;
                    break;
                case 30:
                case 31:
                case 34:
                case 35:
                case 41: {
                    const bool oculto = CapturaOculta(comando, campo);
                    if (!preparada) {
                        TKacTEFAPIDefinicaoCampo d;
                        d.TituloPergunta = texto;
                        d.MascaraDeCaptura = comando == 34 ? QStringLiteral("@@@@@@@@@,@@") : QString();
                        d.TipoDeEntrada = comando == 30 || comando == 41 ? TKacTEFAPITiposEntrada::tedTodos
                                                                         : TKacTEFAPITiposEntrada::tedNumerico;
                        d.TamanhoMinimo = minimo;
                        d.TamanhoMaximo = maximo;
                        d.OcultarDadosDigitados = comando == 41 || campo == 500;
                        d.ValidacaoDado = campo == 500 ? TKacTEFAPIValidacaoDado::valdSenhaGerente
                                                       : TKacTEFAPIValidacaoDado::valdNenhuma;
                        d.TipoEntradaCodigoBarras =
                            comando == 35 ? TKacTEFAPITipoBarras::tbLeitor : TKacTEFAPITipoBarras::tbQualquer;
                        d.TipoCampo = campo;
                        resposta = DoPerguntarCampo(d);
                    }
                    // The cancel and back marks must be caught before the amount is normalised:
                    // ":-1" under command 34 would otherwise turn into an amount and be stored as
                    // one.
                    if (!EhCancelamentoOuVolta(resposta)) {
                        if (comando == 34) resposta = NormalizarValorDigitado(resposta);
                        // Hidden answers and typed card data go to the library only.
                        if (oculto)
                            bufferOculto = true;
                        else if (campo > 0)
                            Ultima().GravaInformacao(campo, Para8Bits(resposta));
                    }
                    break;
                }
                case 50: DoExibirQRCode(ComQuebras(texto)); break;
                case 51: DoExibirQRCode(QString()); break;
                case 52:
                    DoExibirMensagem(texto, TKacTEFAPITela::telaCliente, -1);
                    if (!DoEsperarOperacao(TKacTEFAPIOperacaoAPI::opapiLeituraQRCode)) navegacao = -1;
                    break;
                default: break;
                }
            }

            // Cancelling becomes -1 and going back becomes 1 in the navigation argument. The mark
            // itself is cleared so that the library does not read it as the answer.
            const QString t = resposta.trimmed();
            if (t == u"-1" || t == u":-1") {
                resposta.clear();
                navegacao = -1;
            } else if (t == u"-2" || t == u":-2") {
                resposta.clear();
                navegacao = 1;
            } else if (!resposta.isEmpty()) {
                navegacao = 0;
            }
            // One byte is held back for the terminator. An empty reply still writes that zero at
            // the start, so the library's own text is not returned to it as an answer.
            const QByteArray bytes = Para8Bits(resposta).left(TamanhoBufferDialogo - 1);
            std::memcpy(buffer.data(), bytes.constData(), static_cast<size_t>(bytes.size()));
            buffer[bytes.size()] = '\0';
        } while (fUltimoRetornoAPI == StatusContinuar);
    } catch (...) {
        encerrar();
        throw;
    }
    encerrar();
}

// --- Events -------------------------------------------------------------------------------

void TKacTEFAPIClassCliSiTef::DoExibirMensagem(const QString& mensagem, TKacTEFAPITela terminal, int milissegundos) {
    TKacTEFAPI& c = ComponenteAPI();
    if (c.QuandoExibirMensagem) c.QuandoExibirMensagem(ComQuebras(mensagem), terminal, milissegundos);
}

bool TKacTEFAPIClassCliSiTef::DoEsperarOperacao(TKacTEFAPIOperacaoAPI operacao) {
    TKacTEFAPI& c = ComponenteAPI();
    bool cancelar = false;
    // Without an event the wait goes on. Only an application that sets `cancelar` ends it, and the
    // dialogue then sends -1.
    if (c.QuandoEsperarOperacao) c.QuandoEsperarOperacao(operacao, cancelar);
    return !cancelar;
}

QString TKacTEFAPIClassCliSiTef::DoPerguntarMenu(const QString& titulo, const QStringList& opcoes) {
    TKacTEFAPI& c = ComponenteAPI();
    if (!c.QuandoPerguntarMenu) return {};
    int item = -1;
    c.QuandoPerguntarMenu(titulo, opcoes, item);
    // The library expects the code before the colon, not the position: choosing "1:NÃO" returns
    // "1". An option without a colon is returned whole, and an index outside the list other than
    // -1 or -2 gives an empty answer.
    if (item >= 0 && item < opcoes.size()) {
        const QString& opcao = opcoes[item];
        const qsizetype doisPontos = opcao.indexOf(u':');
        return doisPontos < 0 ? opcao : opcao.left(doisPontos);
    }
    if (item == -1) return QStringLiteral(":-1");
    if (item == -2) return QStringLiteral(":-2");
    return {};
}

QString TKacTEFAPIClassCliSiTef::DoPerguntarCampo(const TKacTEFAPIDefinicaoCampo& definicao) {
    TKacTEFAPI& c = ComponenteAPI();
    if (!c.QuandoPerguntarCampo) return {};
    QString resposta;
    bool validado = true, cancelado = false;
    c.QuandoPerguntarCampo(definicao, resposta, validado, cancelado);
    // Cancelling wins over whatever text the event left in the answer.
    return cancelado ? QStringLiteral(":-1") : resposta;
}

void TKacTEFAPIClassCliSiTef::DoExibirQRCode(const QString& dados) {
    TKacTEFAPI& c = ComponenteAPI();
    c.GravarLog(QStringLiteral("TKacTEFAPIClassCliSiTef.DoExibirQRCode( %1 )").arg(dados));
    if (c.QuandoExibirQRCode) c.QuandoExibirQRCode(dados);
}

// --- Safety copy and the end of an operation ----------------------------------------------------

void TKacTEFAPIClassCliSiTef::GravarBackupTransacao() {
    // The safety copy carries the amount asked for: a copy left by a process
    // that died in the middle of the dialogue must still prove what was charged.
    if (!fValorRequisicao.IsZero() &&
        Ultima().LeInformacao(Interno::Campo, Interno::ValorTotal).AsString().trimmed().isEmpty())
        Ultima().Conteudo.GravaInformacao(Interno::Campo, Interno::ValorTotal, CentavosSiTef(fValorRequisicao));
    // Fills the response's properties from the fields received so far. The confirmable test and
    // the receipt line count below depend on it.
    InterpretarRespostaAPI();
    TKacTEFRespCliSiTef& r = Ultima();
    const bool confirmavel = TransacaoConfirmavel();
    // Nothing is written for an operation that needs no confirmation and has no receipt to print,
    // such as a query without output.
    if (!confirmavel && r.QtdLinhasComprovante <= 0) return;

    TKacTEFAPIRespostas& respostas = Componente().RespostasTEF();
    const QString arquivo = ArquivoBackupTransacao();
    respostas.GarantirDiretorio();
    // A safety copy left by an earlier crash and loaded as a stored
    // response keeps its content under a free name of its own.
    for (int i = 0; i < respostas.Count(); ++i) {
        TKacTEFResp& outra = respostas.Items(i);
        // Paths are compared after cleaning, so a doubled "/" does not hide a match. The older
        // response is written under its new name before the file is overwritten below, so a crash
        // between the two steps does not lose it.
        if (QDir::cleanPath(outra.ArqBackup()) != QDir::cleanPath(arquivo)) continue;
        outra.SetArqBackup(respostas.ArquivoLivre(i, &outra));
        GravarConteudoResposta(outra);
        PontoFalha("tef.copia_seguranca.preservada");
    }

    r.SetArqBackup(arquivo);
    r.SetCNFEnviado(false);
    // This number marks the file as the safety copy. ExecutarTransacao replaces it in memory when
    // the dialogue ends.
    r.Conteudo.GravaInformacao(Interno::Campo, Interno::Funcao, QString::number(IndiceBackupTransacao));
    if (r.LeInformacao(Interno::Campo, Interno::Confirmar).AsString().trimmed().isEmpty())
        r.Conteudo.GravaInformacao(Interno::Campo, Interno::Confirmar,
                                   confirmavel ? QStringLiteral("True") : QStringLiteral("False"));
    const QString header = HeaderDaOperacao();
    r.Conteudo.GravaInformacao(Interno::Campo, Interno::Header, header);
    r.Header = header;
    GravarConteudoResposta(r);
    PontoFalha("tef.copia_seguranca.gravada");
}

void TKacTEFAPIClassCliSiTef::InterpretarRespostaAPI() {
    TKacTEFAPI& c = ComponenteAPI();
    TKacTEFRespCliSiTef& r = Ultima();
    c.GravarLog(QStringLiteral("TKacTEFAPIClassCliSiTef.InterpretarRespostaAPI"));
    c.GravarLog(r.Conteudo.Linhas().join(u'\n'));
    r.ViaClienteReduzida = c.DadosAutomacao.ImprimeViaClienteReduzida;
    r.ConteudoToProperty();
    // StatusContinuar is left out because this method also runs in the middle of the dialogue, for
    // the safety copy, when there is no final status to translate.
    if (fUltimoRetornoAPI != 0 && fUltimoRetornoAPI != StatusContinuar)
        r.TextoEspecialOperador = TKacTEFCliSiTefAPI::TraduzirErroTransacao(fUltimoRetornoAPI);
}

void TKacTEFAPIClassCliSiTef::ProcessarRespostaOperacao() {
    TKacTEFRespCliSiTef& r = Ultima();
    const QString backup = ArquivoBackupTransacao();
    // The copy is marked for removal only when it belongs to this response and the file exists; a
    // copy of another response is left alone. The path is then cleared so that the base class does
    // not store the response over the copy.
    fApagarBackup = QDir::cleanPath(r.ArqBackup()) == QDir::cleanPath(backup) && QFile::exists(backup);
    if (fApagarBackup) r.SetArqBackup(QString());
    TKacTEFAPIClass::ProcessarRespostaOperacao();
}

void TKacTEFAPIClassCliSiTef::RespostaArmazenada() {
    // Only once the response is stored under its own name: a crash in
    // between still leaves one of the two files.
    if (!fApagarBackup) return;
    // The mark is dropped before the file is removed, so a second call does nothing until
    // ProcessarRespostaOperacao sets it again.
    fApagarBackup = false;
    QFile::remove(ArquivoBackupTransacao());
    PontoFalha("tef.copia_seguranca.removida");
}

} // namespace Kestro::PDV::TEF
